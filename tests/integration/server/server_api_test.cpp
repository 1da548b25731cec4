// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_client.h"
#include "server_process.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace parlo::test;

namespace {

// Fields of a registered account. id, username and token come from the register response, while
// idPub and salt are the values sent in the request body.
struct Account {
    qint64 id = 0;
    QString username;
    QString token;
    QString idPub;
    QString salt;
};

// Renders an object as one-line JSON text. Message metadata goes to the server as such a string
// nested inside the request JSON, not as an object.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class ServerApiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<ServerClient> _client;
    // Counter behind _invite. The server is seeded with CODE0 through CODE59, so the whole run can
    // consume at most 60 numbers.
    int _nextInvite = 0;
    Account _alice, _bob, _carol;
    // The keys here are the placeholder names that accessRules_data writes inside braces.
    QHash<QString, qint64> _ids; // fixture objects named in the access table

    // Each call uses up a number, even when the registration that uses it fails or is never sent.
    QString _invite() { return QStringLiteral("CODE%1").arg(_nextInvite++); }

    // A failed registration calls qFatal, which ends the whole run instead of one test, since
    // later steps need the account.
    Account _register(const QString &username)
    {
        const QJsonObject body = registrationBody(username, _invite());
        const Response r = _client->post(QStringLiteral("/api/auth/register"), {}, body);
        if (!r.ok())
            qFatal("registration of %s failed: %s", qPrintable(username), r.raw.constData());
        return {r.object().value("userId").toInteger(), r.object().value("username").toString(),
                r.object().value("token").toString(), body.value("idPub").toString(),
                body.value("salt").toString()};
    }

    // A single request from a's side; the friends test shows it makes both sides friends.
    void _befriend(const Account &a, const Account &b)
    {
        QVERIFY(_client->post(QStringLiteral("/api/friends"), a.token, QJsonObject{{"username", b.username}})
                    .ok());
    }

    // Keys in extra replace the defaults, because insert overwrites a key that already exists. For
    // example, {"type", "file"} turns the text message into a file message.
    Response _send(const Account &from, qint64 to, QJsonObject extra = {})
    {
        QJsonObject body{{"receiverId", to}, {"type", "text"}, {"content", "c2lnaWxsYQ=="}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        return _client->post(QStringLiteral("/api/messages"), from.token, body);
    }

    qint64 _sendId(const Account &from, qint64 to, QJsonObject extra = {})
    {
        const Response r = _send(from, to, std::move(extra));
        if (!r.ok())
            qFatal("send failed: %s", r.raw.constData());
        return r.object().value("id").toInteger();
    }

    // Returns message ids in the order the server lists them.
    QList<qint64> _historyIds(const Account &who, QUrlQuery query)
    {
        QList<qint64> ids;
        for (const QJsonValue &m : _client->get(QStringLiteral("/api/messages"), who.token, query).array())
            ids << m.toObject().value("id").toInteger();
        return ids;
    }

private slots:
    // Runs once before the other slots and builds the shared fixtures. Alice, Bob and Carol take
    // CODE0 to CODE2, in that order. The file message sent at the end ties aliceFile to a message
    // Bob received. That link is what "file by message receiver" in the access table depends on.
    void initTestCase()
    {
        QStringList codes;
        for (int i = 0; i < 60; ++i)
            codes << QStringLiteral("CODE%1").arg(i);
        _server = std::make_unique<ServerProcess>(codes);
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _client = std::make_unique<ServerClient>(_server->baseUrl());

        _alice = _register(QStringLiteral("Alice"));
        _bob = _register(QStringLiteral("Bob"));
        _carol = _register(QStringLiteral("Carol"));
        _befriend(_alice, _bob);

        const Response aliceFile =
            _client->upload(QStringLiteral("/api/files"), _alice.token, "sealed bytes");
        QVERIFY(aliceFile.ok());
        const Response carolFile =
            _client->upload(QStringLiteral("/api/files"), _carol.token, "carol's bytes");
        QVERIFY(carolFile.ok());
        // burnMsg is a burn-after-read message from Alice to Bob, used by the recall and burn
        // rows.
        _ids = {{"alice", _alice.id},
                {"bob", _bob.id},
                {"burnMsg", _sendId(_alice, _bob.id, {{"burnAfter", true}})},
                {"aliceFile", aliceFile.object().value("fileId").toInteger()},
                {"carolFile", carolFile.object().value("fileId").toInteger()}};
        // The fileId goes in as a number, and the whole metadata object is then sent as a string
        // field.
        const QString metadata = compact({{"fileId", _ids["aliceFile"]},
                                          {"encryptedFileKey", "k"},
                                          {"originalName", "a.txt"},
                                          {"size", 1}});
        _sendId(_alice, _bob.id, {{"type", "file"}, {"content", "a.txt"}, {"metadata", metadata}});
    }

    // "next" and "lower" are placeholders that registration() swaps for a fresh code. Empty
    // failure means success is expected; otherwise it is the exact message the server must return.
    // Rows depend on what came before them: CODE0 was used by Alice, and the combining-accent row
    // clashes with "José" registered one row earlier.
    void registration_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("invite");
        QTest::addColumn<QString>("failure");
        QTest::newRow("fresh name, valid invite") << "Dora"
                                                  << "next"
                                                  << "";
        // Expects usernames to be compared without regard to letter case.
        QTest::newRow("name taken in other letter case") << "aLiCe"
                                                         << "next"
                                                         << "用户名已被占用";
        QTest::newRow("unknown invite") << "Edgar"
                                        << "NOPE-NOPE"
                                        << "邀请码无效";
        QTest::newRow("invite already used") << "Edgar"
                                             << "CODE0"
                                             << "邀请码无效";
        // Expects invite codes to be accepted in lower case as well.
        QTest::newRow("invite typed in lower case") << "Fiona"
                                                    << "lower"
                                                    << "";
        QTest::newRow("blank name") << "   "
                                    << "next"
                                    << "用户名不能为空";
        QTest::newRow("right-to-left override") << "Eve\u202Elyn"
                                                << "next"
                                                << "用户名含有无效字符";
        QTest::newRow("zero-width space") << "Ze\u200Bro"
                                          << "next"
                                          << "用户名含有无效字符";
        QTest::newRow("line break") << "Li\nne"
                                    << "next"
                                    << "用户名含有无效字符";
        QTest::newRow("composed accent") << "Jos\u00E9"
                                         << "next"
                                         << "";
        // "Jose" plus a combining acute accent is expected to clash with the composed "José", so
        // the server must compare names after normalizing them.
        QTest::newRow("same name with a combining accent") << "Jose\u0301"
                                                           << "next"
                                                           << "用户名已被占用";
    }

    void registration()
    {
        QFETCH(QString, username);
        QFETCH(QString, invite);
        QFETCH(QString, failure);
        if (invite == QLatin1String("next"))
            invite = _invite();
        else if (invite == QLatin1String("lower"))
            invite = _invite().toLower();
        const Response r =
            _client->post(QStringLiteral("/api/auth/register"), {}, registrationBody(username, invite));
        // Failures still answer HTTP 200; success or failure is read from the body's code field.
        QCOMPARE(r.status, 200);
        if (failure.isEmpty()) {
            QCOMPARE(r.code(), 0);
            QCOMPARE(r.object().value("username").toString(), username);
            QVERIFY(r.object().value("userId").toInteger() > 0);
            QCOMPARE(r.object().value("token").toString().size(), 64); // 256 bits in hex
        } else {
            QVERIFY(r.code() != 0);
            QCOMPARE(r.message(), failure);
        }
    }

    void login()
    {
        // Reads the salt from the response's data field as a string.
        const auto salt = [this](const QString &name) {
            return _client->get(QStringLiteral("/api/auth/salt"), {}, QUrlQuery{{"username", name}})
                .data()
                .toString();
        };
        // An upper-case lookup must return the salt that was sent when Alice registered.
        QCOMPARE(salt("ALICE"), _alice.salt);
        // Unknown names get a stable, plausible salt so they cannot be told from real ones.
        QCOMPARE(salt("nobody"), salt("nobody"));
        // An unknown name gets 16 bytes of salt once base64-decoded. The check on the next line
        // requires it to differ between names.
        QCOMPARE(QByteArray::fromBase64(salt("nobody").toLatin1()).size(), 16);
        QVERIFY(salt("nobody") != salt("someone"));

        // Logs in under the lower-case name and expects the reply to carry the stored spelling,
        // Alice, and her idPub.
        const Response ok = _client->post(QStringLiteral("/api/auth/login"), {},
                                          QJsonObject{{"username", "alice"}, {"authHash", "hash-of-alice"}});
        QVERIFY(ok.ok());
        const QJsonObject session = ok.object();
        QCOMPARE(session.value("username").toString(), QStringLiteral("Alice"));
        QCOMPARE(session.value("userId").toInteger(), _alice.id);
        QCOMPARE(session.value("idPub").toString(), _alice.idPub);
        QCOMPARE(session.value("encPriv").toString(), QStringLiteral("wrapped"));
        // Each login issues a token of its own, different from the one registration returned, and
        // the check after this shows it works at once.
        QVERIFY(session.value("token").toString() != _alice.token);
        QVERIFY(_client->get(QStringLiteral("/api/friends"), session.value("token").toString()).ok());

        const Response wrongHash = _client->post(QStringLiteral("/api/auth/login"), {},
                                                 QJsonObject{{"username", "Alice"}, {"authHash", "guess"}});
        const Response unknownName =
            _client->post(QStringLiteral("/api/auth/login"), {},
                          QJsonObject{{"username", "nobody"}, {"authHash", "guess"}});
        QCOMPARE(wrongHash.message(), QStringLiteral("用户名或密码错误"));
        // The raw bytes must be identical, so a reply cannot show whether the name exists.
        QCOMPARE(unknownName.raw, wrongHash.raw);
    }

    // status is the HTTP status and code is the body's code field; -1 skips the code check. Rows
    // compare answers: a non-participant gets the same 404 as a message id that does not exist,
    // while a participant who is not allowed gets HTTP 200 with code 403.
    void accessRules_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        // {name} in a path or body is replaced by the fixture id of that name.
        QTest::newRow("no token") << "none" << QByteArray("GET") << "/api/friends"
                                  << "" << 401 << 401;
        QTest::newRow("unknown token") << "bogus" << QByteArray("GET") << "/api/conversations"
                                       << "" << 401 << 401;
        QTest::newRow("recall by receiver") << "bob" << QByteArray("POST") << "/api/messages/{burnMsg}/recall"
                                            << "" << 200 << 403;
        QTest::newRow("recall by stranger")
            << "carol" << QByteArray("POST") << "/api/messages/{burnMsg}/recall"
            << "" << 404 << 404;
        QTest::newRow("burn by sender") << "alice" << QByteArray("POST") << "/api/messages/{burnMsg}/burn"
                                        << "" << 200 << 403;
        QTest::newRow("burn by stranger") << "carol" << QByteArray("POST") << "/api/messages/{burnMsg}/burn"
                                          << "" << 404 << 404;
        QTest::newRow("unknown message") << "alice" << QByteArray("POST") << "/api/messages/987654/recall"
                                         << "" << 404 << 404;
        QTest::newRow("file by stranger") << "carol" << QByteArray("GET") << "/api/files/{aliceFile}"
                                          << "" << 404 << 404;
        // The answer is the raw file bytes, not JSON, so there is no code to check.
        QTest::newRow("file by message receiver") << "bob" << QByteArray("GET") << "/api/files/{aliceFile}"
                                                  << "" << 200 << -1;
        QTest::newRow("message to non-friend")
            << "carol" << QByteArray("POST") << "/api/messages"
            << compact({{"receiverId", "{alice}"}, {"type", "text"}, {"content", "eA=="}}) << 200 << 403;
        // The fileId placeholder stands inside the metadata string, so in the body its quotes are
        // escaped. accessRules has a second replacement for that form.
        QTest::newRow("message naming a foreign file")
            << "alice" << QByteArray("POST") << "/api/messages"
            << compact({{"receiverId", "{bob}"},
                        {"type", "file"},
                        {"content", "x"},
                        {"metadata", compact({{"fileId", "{carolFile}"}})}})
            << 404 << 404;
        // A message to oneself carries no device ids here, which is expected to be refused with
        // code 400.
        QTest::newRow("note to self without devices")
            << "alice" << QByteArray("POST") << "/api/messages"
            << compact({{"receiverId", "{alice}"}, {"type", "text"}, {"content", "eA=="}}) << 200 << 400;
        QTest::newRow("lan verify of non-friend")
            << "carol" << QByteArray("GET") << "/api/lan/verify?peerId={alice}"
            << "" << 200 << 403;
        QTest::newRow("lan verify of friend")
            << "bob" << QByteArray("GET") << "/api/lan/verify?peerId={alice}"
            << "" << 200 << 0;
        QTest::newRow("avatar of non-friend") << "carol" << QByteArray("GET") << "/api/users/{alice}/avatar"
                                              << "" << 404 << 404;
        QTest::newRow("unknown route") << "alice" << QByteArray("GET") << "/api/nothing"
                                       << "" << 404 << 404;
    }

    void accessRules()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(int, code);
        // Swaps each placeholder for its fixture id. Path text takes the bare number. In the body
        // the quotes are dropped as well, so the id becomes a JSON number: "{bob}" with quotes
        // turns into, for example, 42. The second body replacement handles the escaped form
        // \"{carolFile}\" inside the metadata string.
        for (auto it = _ids.cbegin(); it != _ids.cend(); ++it) {
            const QString name = QStringLiteral("{%1}").arg(it.key());
            path.replace(name, QString::number(it.value()));
            // Ids stand quoted in the table's JSON ("{bob}", or \"{bob}\" inside metadata).
            body.replace('"' + name + '"', QString::number(it.value()));
            body.replace("\\\"" + name + "\\\"", QString::number(it.value()));
        }
        // "none" is not a key, so value() returns an empty token and the request goes without one.
        // "bogus" has the same 64-character length as a real token.
        const QHash<QString, QString> tokens{{"alice", _alice.token},
                                             {"bob", _bob.token},
                                             {"carol", _carol.token},
                                             {"bogus", QString(64, 'a')}};
        const QString token = tokens.value(who);
        // QUrl splits a path such as "/api/lan/verify?peerId=1" so that the query goes to the
        // request as a QUrlQuery.
        const QUrl url(path);
        Response r;
        if (method == "GET")
            r = _client->get(url.path(), token, QUrlQuery(url.query()));
        else
            r = _client->post(url.path(), token,
                              body.isEmpty()
                                  ? std::nullopt
                                  : std::optional(QJsonDocument::fromJson(body.toUtf8()).object()));
        QCOMPARE(r.status, status);
        if (code >= 0)
            QCOMPARE(r.code(), code);
        // Two rows need checks beyond the status and code: the raw file bytes and the friendship
        // message.
        if (QTest::currentDataTag() == QLatin1String("file by message receiver"))
            QCOMPARE(r.raw, QByteArray("sealed bytes"));
        if (QTest::currentDataTag() == QLatin1String("message to non-friend"))
            QCOMPARE(r.message(), QStringLiteral("对方不是你的好友"));
    }

    void friends()
    {
        const Account dan = _register(QStringLiteral("Dan"));
        const Account erin = _register(QStringLiteral("Erin"));
        const auto add = [&](const QString &name) {
            return _client->post(QStringLiteral("/api/friends"), dan.token, QJsonObject{{"username", name}});
        };
        // Adding by upper-case name must find Erin. The response describes the new friend with the
        // stored spelling and Erin's idPub.
        const Response added = add(QStringLiteral("ERIN"));
        QVERIFY(added.ok());
        QCOMPARE(added.object().value("id").toInteger(), erin.id);
        QCOMPARE(added.object().value("username").toString(), QStringLiteral("Erin"));
        QCOMPARE(added.object().value("idPub").toString(), erin.idPub);
        QCOMPARE(add(QStringLiteral("dan")).message(), QStringLiteral("不能添加自己为好友"));
        QCOMPARE(add(QStringLiteral("nobody")).message(), QStringLiteral("用户不存在"));
        // Adding someone who is already a friend fails.
        QVERIFY(add(QStringLiteral("Erin")).code() != 0);

        // Both sides see the friendship at once.
        const QJsonArray erinsFriends = _client->get(QStringLiteral("/api/friends"), erin.token).array();
        QCOMPARE(erinsFriends.size(), 1);
        QCOMPARE(erinsFriends[0].toObject().value("id").toInteger(), dan.id);

        // Sent while the two are friends. The last check shows it stays in history after they stop
        // being friends.
        const qint64 kept = _sendId(erin, dan.id);
        // Deleting from Dan's side removes the friendship for both, and sending is refused from
        // then on.
        QVERIFY(_client->del(QStringLiteral("/api/friends/%1").arg(erin.id), dan.token).ok());
        QVERIFY(_client->get(QStringLiteral("/api/friends"), dan.token).array().isEmpty());
        QVERIFY(_client->get(QStringLiteral("/api/friends"), erin.token).array().isEmpty());
        QCOMPARE(_send(dan, erin.id).message(), QStringLiteral("对方不是你的好友"));
        QCOMPARE(_historyIds(dan, QUrlQuery{{"peerId", QString::number(erin.id)}, {"limit", "10"}}),
                 QList<qint64>{kept});
    }

    // Sets up a friend chat (f1, g1, f2) and own-device messages. ab and ba go between fay-A and
    // fay-B. The two unnamed ones involve fay-C and must not show in the A/B chat.
    void history()
    {
        const Account fay = _register(QStringLiteral("Fay"));
        const Account gus = _register(QStringLiteral("Gus"));
        _befriend(fay, gus);
        const auto fromDevice = [](const QString &from, const QString &to = {}) {
            QJsonObject extra{{"senderDeviceId", from}};
            if (!to.isEmpty())
                extra.insert("targetDeviceId", to);
            return extra;
        };
        const qint64 f1 = _sendId(fay, gus.id, fromDevice("fay-A"));
        const qint64 g1 = _sendId(gus, fay.id, fromDevice("gus-A"));
        const qint64 f2 = _sendId(fay, gus.id, fromDevice("fay-B"));
        const qint64 ab = _sendId(fay, fay.id, fromDevice("fay-A", "fay-B"));
        const qint64 ba = _sendId(fay, fay.id, fromDevice("fay-B", "fay-A"));
        _sendId(fay, fay.id, fromDevice("fay-A", "fay-C"));
        _sendId(fay, fay.id, fromDevice("fay-C", "fay-B"));

        const auto query = [](qint64 peer, int limit, const QString &device = {}, const QString &mine = {}) {
            QUrlQuery q{{"peerId", QString::number(peer)}, {"limit", QString::number(limit)}};
            if (!device.isEmpty())
                q.addQueryItem("deviceId", device);
            if (!mine.isEmpty())
                q.addQueryItem("myDeviceId", mine);
            return q;
        };
        // A friend chat holds both accounts' messages from any device, newest first.
        QCOMPARE(_historyIds(fay, query(gus.id, 100, {}, "fay-A")), (QList<qint64>{f2, g1, f1}));
        // A limit of 2 keeps the two newest.
        QCOMPARE(_historyIds(gus, query(fay.id, 2)), (QList<qint64>{f2, g1}));
        // An own-device chat holds only what went between those two devices.
        QCOMPARE(_historyIds(fay, query(fay.id, 100, "fay-B", "fay-A")), (QList<qint64>{ba, ab}));
        QCOMPARE(_historyIds(fay, query(fay.id, 1, "fay-A", "fay-B")), QList<qint64>{ba});
        // Asking for one's own chat without a deviceId is refused with HTTP 400.
        QCOMPARE(_client->get(QStringLiteral("/api/messages"), fay.token, query(fay.id, 10)).status, 400);

        // Further back: older than the given id only, with the same access rules.
        QUrlQuery before = query(gus.id, 100, {}, "fay-A");
        before.addQueryItem("beforeId", QString::number(f2));
        QCOMPARE(_historyIds(fay, before), (QList<qint64>{g1, f1}));
        // Carol is not Gus's friend, so the same query returns nothing for her.
        QCOMPARE(_historyIds(_carol, before), QList<qint64>{});
        QUrlQuery ownBefore = query(fay.id, 100, "fay-B", "fay-A");
        ownBefore.addQueryItem("beforeId", QString::number(ba));
        QCOMPARE(_historyIds(fay, ownBefore), QList<qint64>{ab});
        // Gus's own messages count as well: one message before g1 is f1. Nothing is older than f1,
        // so the next query is empty.
        QUrlQuery first = query(fay.id, 1);
        first.addQueryItem("beforeId", QString::number(g1));
        QCOMPARE(_historyIds(gus, first), QList<qint64>{f1});
        first.removeAllQueryItems("beforeId");
        first.addQueryItem("beforeId", QString::number(f1));
        QVERIFY(_historyIds(gus, first).isEmpty());

        // The chat now holds 104 messages, so getting 100 back shows that a limit of 500 is capped
        // at 100.
        for (int i = 0; i < 101; ++i)
            _sendId(gus, fay.id);
        QCOMPARE(_historyIds(fay, query(gus.id, 500)).size(), 100);
    }

    void conversations()
    {
        const Account hal = _register(QStringLiteral("Hal"));
        const Account ida = _register(QStringLiteral("Ida"));
        const Account joe = _register(QStringLiteral("Joe"));
        _befriend(hal, ida);
        // Ida later sets a nickname, and the conversation list is expected to show it.
        _befriend(hal, joe); // no messages: listed last, with no last message
        QVERIFY(
            _client->put(QStringLiteral("/api/users/me"), ida.token, QJsonObject{{"nickname", "Idy"}}).ok());

        // The open socket registers hal-B under the name "Hal laptop", which gives the device row
        // its name and its online flag.
        EventSocket laptop;
        QVERIFY(laptop.open(eventsUrl(_server->wsUrl(), hal.token, "hal-B", "Hal laptop")));
        const qint64 toIda = _sendId(hal, ida.id, {{"senderDeviceId", "hal-A"}});
        const qint64 toLaptop = _sendId(hal, hal.id,
                                        {{"senderDeviceId", "hal-A"},
                                         {"targetDeviceId", "hal-B"},
                                         {"type", "image"},
                                         {"content", "pic.png"}});
        // This message is between hal-B and hal-C, so it does not belong to hal-A's conversations
        // and adds no row.
        _sendId(hal, hal.id, {{"senderDeviceId", "hal-B"}, {"targetDeviceId", "hal-C"}}); // not this device's

        const QJsonArray list =
            _client->get(QStringLiteral("/api/conversations"), hal.token, QUrlQuery{{"myDeviceId", "hal-A"}})
                .array();
        // The expected order is the hal-B device chat, then Ida, who has a message, then Joe, who
        // has none. A device chat's peerId is Hal himself.
        QCOMPARE(list.size(), 3);
        const QJsonObject device = list[0].toObject();
        QCOMPARE(device.value("deviceId").toString(), QStringLiteral("hal-B"));
        QCOMPARE(device.value("deviceName").toString(), QStringLiteral("Hal laptop"));
        QCOMPARE(device.value("peerId").toInteger(), hal.id);
        QCOMPARE(device.value("lastMessageId").toInteger(), toLaptop);
        QCOMPARE(device.value("lastMessageType").toString(), QStringLiteral("image"));
        QCOMPARE(device.value("online").toBool(), true);
        const QJsonObject friendRow = list[1].toObject();
        QCOMPARE(friendRow.value("peerId").toInteger(), ida.id);
        QCOMPARE(friendRow.value("peerUsername").toString(), QStringLiteral("Ida"));
        QCOMPARE(friendRow.value("peerIdPub").toString(), ida.idPub);
        QCOMPARE(friendRow.value("peerNickname").toString(), QStringLiteral("Idy"));
        QCOMPARE(friendRow.value("lastMessageId").toInteger(), toIda);
        // A friend row has a null deviceId, which is how it is told apart from a device row.
        QVERIFY(friendRow.value("deviceId").isNull());
        QVERIFY(QDateTime::fromString(friendRow.value("lastMessageTime").toString(), Qt::ISODateWithMs)
                    .isValid());
        const QJsonObject quiet = list[2].toObject();
        QCOMPARE(quiet.value("peerId").toInteger(), joe.id);
        for (const char *field : {"lastMessageId", "lastMessageType", "lastMessageTime"})
            QVERIFY2(quiet.value(QLatin1String(field)).isNull(), field);

        // Without a device id only friend chats are listed.
        QCOMPARE(_client->get(QStringLiteral("/api/conversations"), hal.token).array().size(), 2);
    }

    // Lou connects first, while Kim is offline, so Lou's presence_batch lists Kim as offline.
    void events()
    {
        const Account kim = _register(QStringLiteral("Kim"));
        const Account lou = _register(QStringLiteral("Lou"));
        _befriend(kim, lou);

        EventSocket louSocket;
        QVERIFY(louSocket.open(eventsUrl(_server->wsUrl(), lou.token, "lou-1")));
        const auto batch = louSocket.next("presence_batch");
        QVERIFY(batch);
        QCOMPARE(batch->value("data").toArray(),
                 (QJsonArray{QJsonObject{{"userId", kim.id}, {"online", false}}}));

        EventSocket kim1, kim2;
        QVERIFY(kim1.open(eventsUrl(_server->wsUrl(), kim.token, "kim-1", "Kim desk")));
        QVERIFY(kim2.open(eventsUrl(_server->wsUrl(), kim.token, "kim-2", "Kim laptop")));
        // Two connections from Kim are expected to produce this online event for Lou.
        const auto online = louSocket.next("presence");
        QVERIFY(online);
        QCOMPARE(online->value("data").toObject(), (QJsonObject{{"userId", kim.id}, {"online", true}}));

        // selfDeviceId leaves the asking device, kim-1, out of the list, so only kim-2 remains.
        const QJsonArray devices =
            _client->get(QStringLiteral("/api/devices"), kim.token, QUrlQuery{{"selfDeviceId", "kim-1"}})
                .array();
        QCOMPARE(devices, (QJsonArray{QJsonObject{
                              {"deviceId", "kim-2"}, {"deviceName", "Kim laptop"}, {"platform", "linux"}}}));

        // The message must reach the receiver and the sender's other device as the same object
        // that the send response returned.
        const Response sent = _send(kim, lou.id, {{"senderDeviceId", "kim-1"}});
        const auto atLou = louSocket.next("message");
        const auto atOtherDevice = kim2.next("message");
        QVERIFY(atLou && atOtherDevice);
        QCOMPARE(atLou->value("data").toObject(), sent.object());
        QCOMPARE(atOtherDevice->value("data").toObject(), sent.object());
        // Waits 300 ms and expects no copy on kim-1, the device the message was sent from.
        QVERIFY(!kim1.next("message", 300)); // the sending device already has it

        const qint64 id = sent.object().value("id").toInteger();
        // A recall is pushed to the receiver with status "recalled" and empty content.
        QVERIFY(_client->post(QStringLiteral("/api/messages/%1/recall").arg(id), kim.token).ok());
        const auto recall = louSocket.next("recall");
        QVERIFY(recall);
        QCOMPARE(recall->value("data").toObject().value("status").toString(), QStringLiteral("recalled"));
        QCOMPARE(recall->value("data").toObject().value("content").toString(), QString());

        // Offline only when the last connection closes.
        kim1.close();
        QVERIFY(!louSocket.next("presence", 300));
        kim2.close();
        const auto offline = louSocket.next("presence");
        QVERIFY(offline);
        QCOMPARE(offline->value("data").toObject(), (QJsonObject{{"userId", kim.id}, {"online", false}}));

        EventSocket stranger;
        // A token no account holds: the server is expected to close the socket.
        stranger.open(eventsUrl(_server->wsUrl(), QString(64, 'f'), "x"));
        QVERIFY(stranger.closedByServer());
    }

    void deviceNamesAndRows()
    {
        const Account una = _register(QStringLiteral("Una"));
        // A name unfit to show is dropped; the device still connects.
        const QStringList oddNames{QStringLiteral("Desk\u202E"), QString(65, QLatin1Char('d'))};
        for (const QString &name : oddNames) {
            const QString deviceId = QStringLiteral("una-odd-%1").arg(oddNames.indexOf(name));
            EventSocket odd;
            QVERIFY(odd.open(eventsUrl(_server->wsUrl(), una.token, deviceId, name)));
            // Waiting for presence_batch shows the connection was accepted before the device list
            // is read.
            QVERIFY(odd.next("presence_batch"));
            // "x" matches no device, so every device of Una's is listed.
            const QJsonArray devices =
                _client->get(QStringLiteral("/api/devices"), una.token, QUrlQuery{{"selfDeviceId", "x"}})
                    .array();
            const QJsonObject expected{
                {"deviceId", deviceId}, {"deviceName", QJsonValue::Null}, {"platform", "linux"}};
            QVERIFY(devices.contains(expected));
        }
        // Each socket closes at the end of its loop pass, after 20 fresh devices have connected
        // one by one.
        for (int i = 0; i < 20; ++i) {
            EventSocket device;
            QVERIFY(device.open(eventsUrl(_server->wsUrl(), una.token, QStringLiteral("una-%1").arg(i))));
            QVERIFY(device.next("presence_batch"));
        }
        // Opens the server's SQLite file read-only under its own connection name "peek", so the
        // default connection is not touched.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(QDir(_server->dataDir()).filePath(QStringLiteral("parlo.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(db.open());
        {
            QSqlQuery rows(db);
            QVERIFY(
                rows.exec(QStringLiteral("SELECT device_id FROM devices WHERE user_id = %1").arg(una.id)));
            QStringList kept;
            while (rows.next())
                kept << rows.value(0).toString();
            // Fewer than 20 rows remain, the newest device is kept and the oldest is gone. This
            // shows the server prunes old device rows.
            QVERIFY(kept.size() < 20);
            QVERIFY(kept.contains(QStringLiteral("una-19")));
            QVERIFY(!kept.contains(QStringLiteral("una-0")));
        }
        db.close();
        // The handle is cleared before removeDatabase, because Qt warns when a connection is
        // removed while a QSqlDatabase object still refers to it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    }

    void burnDeletesForReceiver()
    {
        const qint64 id = _sendId(_alice, _bob.id, {{"burnAfter", true}});
        const QString path = QStringLiteral("/api/messages/%1/burn").arg(id);
        // Bob is the receiver, and his burn must remove the message from Alice's history too.
        QVERIFY(_client->post(path, _bob.token).ok());
        QVERIFY(!_historyIds(_alice, QUrlQuery{{"peerId", QString::number(_bob.id)}, {"limit", "100"}})
                     .contains(id));
        // Once burned, the message no longer exists, so a second burn gets 404.
        QCOMPARE(_client->post(path, _bob.token).status, 404);
        // A message that is not burn-after-read cannot be burned.
        const qint64 plain = _sendId(_alice, _bob.id);
        QCOMPARE(_client->post(QStringLiteral("/api/messages/%1/burn").arg(plain), _bob.token).code(), 403);
    }

    void filesAndAvatars()
    {
        // 300 KiB, or 307200 bytes, so the last byte's index is 307199. i * 7 gives a repeating
        // pattern that shows any misplaced byte.
        QByteArray sealed(300 * 1024, Qt::Uninitialized);
        for (int i = 0; i < sealed.size(); ++i)
            sealed[i] = char(i * 7);
        const Response up = _client->upload(QStringLiteral("/api/files"), _alice.token, sealed);
        QVERIFY(up.ok());
        QCOMPARE(up.object().value("size").toInteger(), sealed.size());
        const QString path = QStringLiteral("/api/files/%1").arg(up.object().value("fileId").toInteger());
        QCOMPARE(_client->get(path, _alice.token).raw, sealed);
        // The rest of a file from a byte on, nothing past its end; any other form of range
        // gets the whole file.
        struct Ranged {
            QByteArray range;
            int status;
            QByteArray body;
            QByteArray contentRange;
        };
        for (const Ranged &ranged :
             {Ranged{"bytes=1000-", 206, sealed.mid(1000), "bytes 1000-307199/307200"},
              Ranged{"bytes=307199-", 206, sealed.right(1), "bytes 307199-307199/307200"},
              Ranged{"bytes=307200-", 416, {}, "bytes */307200"}, Ranged{"bytes=0-10", 200, sealed, {}},
              Ranged{"bytes=-5", 200, sealed, {}}, Ranged{"bytes=x-", 200, sealed, {}}}) {
            const Response answer = _client->getRange(path, _alice.token, ranged.range);
            QCOMPARE(answer.status, ranged.status);
            QCOMPARE(answer.raw, ranged.body);
            QCOMPARE(answer.contentRange, ranged.contentRange);
        }
        // An empty upload is accepted with size 0. The default of -1 makes the check fail if the
        // size field is missing.
        QCOMPARE(
            _client->upload(QStringLiteral("/api/files"), _alice.token, {}).object().value("size").toInt(-1),
            0);

        const QString avatarPath = QStringLiteral("/api/users/me/avatar");
        QCOMPARE(_client->upload(avatarPath, _alice.token, "not a picture").code(), 400);
        // One byte over 5 MiB must be refused with HTTP 413. Bytes that are not a picture get code
        // 400 instead.
        QCOMPARE(_client->upload(avatarPath, _alice.token, QByteArray(5 * 1024 * 1024 + 1, 'x')).status, 413);
        // The 8-byte PNG signature followed by filler is expected to pass as a picture.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\x01');
        const Response avatar = _client->upload(avatarPath, _alice.token, png, QStringLiteral("me.png"));
        QVERIFY(avatar.ok());
        QVERIFY(!avatar.object().value("avatar").toString().isEmpty());
        QCOMPARE(_client->get(QStringLiteral("/api/users/me"), _alice.token).object().value("avatar"),
                 avatar.object().value("avatar"));
        // Bob, Alice's friend, gets back exactly the bytes she uploaded. An account with no avatar
        // gets 200 with an empty body.
        QCOMPARE(_client->get(QStringLiteral("/api/users/%1/avatar").arg(_alice.id), _bob.token).raw, png);
        const Response none = _client->get(QStringLiteral("/api/users/%1/avatar").arg(_bob.id), _bob.token);
        QCOMPARE(none.status, 200);
        QVERIFY(none.raw.isEmpty());
    }

    void profileAndInviteCodes()
    {
        const Account max = _register(QStringLiteral("Max"));
        const Response renamed = _client->put(QStringLiteral("/api/users/me"), max.token,
                                              QJsonObject{{"nickname", "Maxi"}, {"username", "Maximilian"}});
        QVERIFY(renamed.ok());
        QCOMPARE(renamed.object().value("username").toString(), QStringLiteral("Maximilian"));
        QCOMPARE(renamed.object().value("nickname").toString(), QStringLiteral("Maxi"));
        // "BOB" clashes with Bob's name even though the case differs.
        QCOMPARE(_client
                     ->put(QStringLiteral("/api/users/me"), max.token,
                           QJsonObject{{"nickname", "Maxi"}, {"username", "BOB"}})
                     .message(),
                 QStringLiteral("用户名已被占用"));

        const Response hidden =
            _client->put(QStringLiteral("/api/users/me"), max.token, QJsonObject{{"nickname", "Ma\u202Ex"}});
        QCOMPARE(hidden.message(), QStringLiteral("昵称含有无效字符"));
        const Response composed = _client->put(QStringLiteral("/api/users/me"), max.token,
                                               QJsonObject{{"nickname", "Rene\u0301e"}});
        // A combining accent is expected to come back in composed form.
        QCOMPARE(composed.object().value("nickname").toString(), QStringLiteral("Ren\u00E9e"));

        const auto claim = [&] {
            QStringList codes;
            for (const QJsonValue &v : _client->post(QStringLiteral("/api/invite-codes"), max.token).array())
                codes << v.toString();
            return codes;
        };
        const QStringList codes = claim();
        // Each account is expected to hold five codes. A second claim returns the same five, and
        // using one leaves the other four, with no replacement added.
        QCOMPARE(codes.size(), 5);
        QCOMPARE(claim(), codes);
        QVERIFY(
            _client->post(QStringLiteral("/api/auth/register"), {}, registrationBody("Ned", codes[0])).ok());
        QCOMPARE(claim(), codes.mid(1));
    }

    void deleteAccount()
    {
        const Account oli = _register(QStringLiteral("Oli"));
        const Account pam = _register(QStringLiteral("Pam"));
        _befriend(oli, pam);
        const Response file = _client->upload(QStringLiteral("/api/files"), oli.token, "x");
        // The file message ties Oli's file to Pam, so the 404 later shows the file was removed
        // with the account.
        _sendId(oli, pam.id,
                {{"type", "file"}, {"metadata", compact({{"fileId", file.object().value("fileId")}})}});
        EventSocket oliSocket, pamSocket;
        QVERIFY(oliSocket.open(eventsUrl(_server->wsUrl(), oli.token, "oli-1")));
        QVERIFY(pamSocket.open(eventsUrl(_server->wsUrl(), pam.token, "pam-1")));

        // Deleting the account must close Oli's socket and tell Pam he went offline. It also
        // revokes his token, clears his friendship and removes his chat history.
        QVERIFY(_client->del(QStringLiteral("/api/auth/me"), oli.token).ok());
        QVERIFY(oliSocket.closedByServer());
        const auto offline = pamSocket.next("presence");
        QVERIFY(offline);
        // The default of true makes this fail if the online field is missing.
        QCOMPARE(offline->value("data").toObject().value("online").toBool(true), false);
        QCOMPARE(_client->get(QStringLiteral("/api/friends"), oli.token).status, 401);
        QVERIFY(_client->get(QStringLiteral("/api/friends"), pam.token).array().isEmpty());
        QVERIFY(_historyIds(pam, QUrlQuery{{"peerId", QString::number(oli.id)}, {"limit", "100"}}).isEmpty());
        QCOMPARE(_client
                     ->get(QStringLiteral("/api/files/%1").arg(file.object().value("fileId").toInteger()),
                           pam.token)
                     .status,
                 404);
        // The name is free again.
        QVERIFY(
            _client->post(QStringLiteral("/api/auth/register"), {}, registrationBody("oli", _invite())).ok());
    }

    // Relies on slots running in declaration order: earlier tests have already sent Alice's token
    // and the login hash "hash-of-alice". The request line is logged with method, path and status,
    // but not the query's username.
    void logKeepsSecretsOut()
    {
        _client->get(QStringLiteral("/api/auth/salt"), {}, QUrlQuery{{"username", "PrivateName"}});
        const QByteArray log = _server->log();
        QVERIFY(log.contains("GET /api/auth/salt 200"));
        QVERIFY(!log.contains("PrivateName"));
        QVERIFY(!log.contains(_alice.token.toLatin1()));
        QVERIFY(!log.contains("hash-of-alice"));
    }

    void stopsCleanly()
    {
        // Stops the shared server for good. The test after this one starts its own.
        _server->stop();
        QCOMPARE(_server->exitCode(), 0);
    }

    void restartKeepsData()
    {
        // A fresh data directory with no seeded codes. The server is expected to print exactly one
        // invite.
        QTemporaryDir dir;
        ServerProcess first({}, dir.path());
        QVERIFY2(first.start(), qPrintable(first.error()));
        QCOMPARE(first.printedInvites().size(), 1);
        const QString spare = first.printedInvites().first();
        ServerClient client(first.baseUrl());
        QJsonObject body = registrationBody("Quinn", spare);
        const Response reg = client.post(QStringLiteral("/api/auth/register"), {}, body);
        QVERIFY(reg.ok());
        first.stop();
        QCOMPARE(first.exitCode(), 0);

        // Restarts the same process object, so the same data directory is kept.
        QVERIFY2(first.start(), qPrintable(first.error()));
        // The printed code was used, so a new one stands ready.
        QCOMPARE(first.printedInvites().size(), 1);
        QVERIFY(first.printedInvites().first() != spare);
        ServerClient again(first.baseUrl());
        // The lower-case name must still return Quinn's original salt, and the same authHash must
        // log in to the same userId.
        QCOMPARE(again.get(QStringLiteral("/api/auth/salt"), {}, QUrlQuery{{"username", "quinn"}})
                     .data()
                     .toString(),
                 body.value("salt").toString());
        const Response login =
            again.post(QStringLiteral("/api/auth/login"), {},
                       QJsonObject{{"username", "Quinn"}, {"authHash", body.value("authHash")}});
        QVERIFY(login.ok());
        QCOMPARE(login.object().value("userId"), reg.object().value("userId"));
        // The token issued before the restart still holds.
        QVERIFY(again.get(QStringLiteral("/api/friends"), reg.object().value("token").toString()).ok());
    }
};

QTEST_GUILESS_MAIN(ServerApiTest)
#include "server_api_test.moc"
