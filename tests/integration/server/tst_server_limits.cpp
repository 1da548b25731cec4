// SPDX-License-Identifier: GPL-3.0-or-later
// parlo-server against peers that misbehave: huge or endless bodies, slow or
// silent connections, too many of them, WebSockets that never read, and a
// stop at the worst moment of an upload.

#include "coro_test.h"
#include "network/api_client.h"
#include "server_client.h"
#include "server_process.h"
#include "utils/errors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace parlo::test;

namespace {

// The user id and session token returned by registration.
struct Account {
    qint64 id = 0;
    QString token;
};

// Encodes `body` with HTTP/1.1 chunked transfer coding, giving each chunk size in hex. A 51-byte
// body cut into pieces of 7 gives seven "7" chunks and one "2" chunk, followed by the zero-size
// terminator with no trailers. An empty body gives only the terminator.
QByteArray chunked(const QByteArray &body, qsizetype piece)
{
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

QByteArray loginBody(qsizetype padding)
{
    // The result is always `padding` plus 35 bytes. For example, loginBody(16) is 51 bytes.
    return R"({"username":"nobody","authHash":")" + QByteArray(padding, 'a') + R"("})";
}

std::unique_ptr<QTcpSocket> connectTo(const ServerProcess &server)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, quint16(server.baseUrl().port()));
    // qFatal aborts the whole test run, not just the current test.
    if (!socket->waitForConnected(5000))
        qFatal("cannot connect to the server");
    return socket;
}

// Sends `bytes` on a fresh connection; what came back until the server
// closed it or `ms` passed.
QByteArray exchange(const ServerProcess &server, const QByteArray &bytes, int ms = 10000)
{
    const auto socket = connectTo(server);
    socket->write(bytes);
    QByteArray received;
    const QDeadlineTimer deadline(ms);
    // Reads for as long as the peer keeps the connection open, up to the deadline. Waits are at
    // least 1 ms, so a nearly expired deadline cannot turn into a 0 ms wait.
    while (socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        received += socket->readAll();
    }
    // Bytes that arrived together with the disconnect are still buffered, so they are read once
    // more.
    return received + socket->readAll();
}

int statusOf(const QByteArray &response)
{
    // Takes the three characters after "HTTP/1.1 ", so "HTTP/1.1 413 ..." gives 413. Anything
    // else, including an empty reply, gives 0.
    return response.startsWith("HTTP/1.1 ") ? response.mid(9, 3).toInt() : 0;
}

// Runs the request to completion. It returns the app's user-facing text for whatever exception it
// threw, or an empty string if it succeeded.
QString friendlyErrorOf(QCoro::Task<nlohmann::json> request)
{
    try {
        await(std::move(request));
    } catch (const std::exception &e) {
        return parlo::friendlyError(e);
    }
    return {};
}

// Each entry under `folder` whose permissions give anything to group or others,
// with those permissions.
QStringList openToOthers(const QString &folder)
{
    // Every permission bit for group or others. Any one of them set puts the entry on the list.
    constexpr auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther;
    QStringList open;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The folder itself is checked first, and then each entry the iterator yields. An empty path
    // ends the loop once the iterator is exhausted.
    for (QString path = folder; !path.isEmpty(); path = it.hasNext() ? it.next() : QString()) {
        if (const auto permissions = QFile::permissions(path); permissions & others)
            open << QStringLiteral("%1 %2").arg(path).arg(int(permissions), 0, 16);
    }
    return open;
}

bool closedByServer(QTcpSocket &socket, int ms = 10000)
{
    // A socket that is already unconnected counts at once; otherwise it waits up to `ms` for the
    // close.
    return socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(ms);
}

} // namespace

class ServerLimitsTest : public QObject {
    Q_OBJECT

private:
    // Index of the next invite code to use. Tests that register reset it to 0, because each one
    // starts a fresh server.
    int _nextInvite = 0;

    // Ten invite codes, CODE0 to CODE9, given to ServerProcess. `_register` uses them in order, so
    // a server allows at most ten registrations here.
    static QStringList _invites()
    {
        QStringList codes;
        for (int i = 0; i < 10; ++i)
            codes << QStringLiteral("CODE%1").arg(i);
        return codes;
    }

    Account _register(ServerClient &client, const QString &username)
    {
        const Response r =
            client.post(QStringLiteral("/api/auth/register"), {},
                        registrationBody(username, QStringLiteral("CODE%1").arg(_nextInvite++)));
        // A failed registration aborts the whole run with the server's body printed, since no
        // later step could make sense without the account.
        if (!r.ok())
            qFatal("registration of %s failed: %s", qPrintable(username), r.raw.constData());
        return {r.object().value("userId").toInteger(), r.object().value("token").toString()};
    }

private slots:
    void jsonBodies_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray head = "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\n";
        const QByteArray small = loginBody(16);
        // 900 KiB of padding gives a 921,635-byte body, which is declared up front with
        // Content-Length.
        const QByteArray nearCap = loginBody(900 * 1024);
        // Wrong credentials are answered with 200 and a refusal in the envelope.
        QTest::newRow("declared, under the cap")
            << head + "Content-Length: " + QByteArray::number(nearCap.size()) + "\r\n\r\n" + nearCap << 200;
        QTest::newRow("streamed, under the cap")
            << head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(small, 7) << 200;
        // The header alone declares 1 GiB. A 413 within `exchange`'s 10 seconds shows the refusal
        // comes without waiting for any body.
        QTest::newRow("declared 1 GiB, nothing sent") << head + "Content-Length: 1073741824\r\n\r\n" << 413;
        // 2 MiB plus 35 bytes in 64 KiB pieces makes 32 full chunks and one 35-byte chunk. Nothing
        // in the headers gives the size away.
        QTest::newRow("streamed past the cap")
            << head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(loginBody(2 * 1024 * 1024), 64 * 1024)
            << 413;
    }

    void jsonBodies()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        // Each row gets its own server, so one row's refusal cannot affect the next.
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        const QByteArray response = exchange(server, request);
        QCOMPARE(statusOf(response), status);
        // Only the accepted rows reach the login logic, where the envelope carries the refusal
        // text.
        if (status == 200)
            QVERIFY(response.contains("用户名或密码错误"));
        // The server still answers everyone else.
        QVERIFY(ServerClient(server.baseUrl())
                    .get(QStringLiteral("/api/auth/salt"), {}, {{"username", "x"}})
                    .ok());
    }

    void slowPeersAreDropped_data()
    {
        QTest::addColumn<QByteArray>("sent");
        // Four ways of going quiet: sending nothing, an unfinished header, 6 of 100 declared body
        // bytes, and a multipart body that stops after its opening boundary.
        QTest::newRow("silent") << QByteArray();
        QTest::newRow("half a head") << QByteArray("GET /api/auth/salt HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QTest::newRow("stalled body") << QByteArray("POST /api/auth/login HTTP/1.1\r\nContent-Type: "
                                                    "application/json\r\nContent-Length: 100\r\n\r\n{\"user");
        QTest::newRow("stalled upload")
            << QByteArray("POST /api/files HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                          "Content-Length: 1000\r\n\r\n--b\r\n");
    }

    void slowPeersAreDropped()
    {
        QFETCH(QByteArray, sent);
        ServerProcess server;
        // Short head and idle timeouts keep each row well within `closedByServer`'s 10-second
        // wait.
        server.setOptions({"--head-timeout", "1", "--idle-timeout", "1"});
        QVERIFY2(server.start(), qPrintable(server.error()));
        const auto socket = connectTo(server);
        socket->write(sent);
        QVERIFY(closedByServer(*socket));
    }

    void quietWebSocketStays()
    {
        ServerProcess server(_invites());
        server.setOptions({"--head-timeout", "1", "--idle-timeout", "1"});
        QVERIFY2(server.start(), qPrintable(server.error()));
        ServerClient client(server.baseUrl());
        _nextInvite = 0;
        const Account ann = _register(client, QStringLiteral("Ann"));
        EventSocket events;
        QVERIFY(events.open(eventsUrl(server.wsUrl(), ann.token, "ann-1")));
        // Waiting for presence_batch confirms the upgrade finished before the quiet period starts.
        QVERIFY(events.next("presence_batch"));
        // Well past the idle time-out of plain requests.
        QVERIFY(!events.closedByServer(2500));
    }

    void connectionCaps_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("per address") << QStringList{"--max-connections-per-address", "3"};
        QTest::newRow("in total") << QStringList{"--max-connections", "3"};
    }

    void connectionCaps()
    {
        QFETCH(QStringList, options);
        ServerProcess server;
        server.setOptions(options);
        QVERIFY2(server.start(), qPrintable(server.error()));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // Three connections, each with an unfinished request line, fill the cap of 3. Flushing
        // sends the bytes now, so the server holds them as open requests.
        for (int i = 0; i < 3; ++i) {
            held.push_back(connectTo(server));
            held.back()->write("GET /api/auth/salt HTTP/1.1\r\n");
            held.back()->flush();
        }
        // One more is told to come back later, then closed.
        const QByteArray refused =
            exchange(server, "GET /api/auth/salt?username=x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(statusOf(refused), 503);
        QVERIFY2(refused.contains("\r\nRetry-After: "), refused.constData());
        // Refusing the fourth must not drop the ones already held. A 100 ms wait is enough to show
        // they stay.
        QVERIFY(!held.front()->waitForDisconnected(100));
        // Which the app shows as the server being busy, not as a broken network.
        QCOMPARE(friendlyErrorOf(parlo::ApiClient(server.baseUrl()).get(QStringLiteral("/api/auth/salt"))),
                 QStringLiteral("服务器正在维护，请稍后重试"));

        // Destroying the sockets closes them. QTRY then retries until the server has noticed and
        // freed their slots.
        held.clear();
        // Accepting goes on once the held connections are gone.
        ServerClient client(server.baseUrl());
        QTRY_VERIFY_WITH_TIMEOUT(client.get(QStringLiteral("/api/auth/salt"), {}, {{"username", "x"}}).ok(),
                                 5000);
        // Closed WebSockets give their places back too.
        for (int i = 0; i < 5; ++i) {
            EventSocket stranger;
            stranger.open(eventsUrl(server.wsUrl(), QString(64, 'f'), "x"));
            QVERIFY(stranger.closedByServer());
        }
        // Ten sequential requests, again more than the cap, show that finished requests also free
        // their slots.
        for (int i = 0; i < 10; ++i)
            QVERIFY(client.get(QStringLiteral("/api/auth/salt"), {}, {{"username", "x"}}).ok());
    }

    // An upgrade without a valid session is answered like any such request, not upgraded.
    void upgradeWithoutSessionIsRefused()
    {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        // A raw upgrade request with a bogus token; the answer must be a plain 401 rather than a
        // protocol switch.
        const QByteArray answer = exchange(
            server, "GET /ws?token=nope&deviceId=d&platform=linux HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QCOMPARE(statusOf(answer), 401);
    }

    void webSocketPeers()
    {
        ServerProcess server(_invites());
        QVERIFY2(server.start(), qPrintable(server.error()));
        ServerClient client(server.baseUrl());
        _nextInvite = 0;
        const Account ann = _register(client, QStringLiteral("Ann"));
        const Account ben = _register(client, QStringLiteral("Ben"));
        // Friendship makes Ben receive Ann's presence events, which the checks below depend on.
        QVERIFY(
            client.post(QStringLiteral("/api/friends"), ann.token, QJsonObject{{"username", "Ben"}}).ok());

        // A frame far larger than anything a client sends closes the connection.
        QWebSocket loud;
        // The spy exists before `open`, so an early disconnect is not missed.
        QSignalSpy loudClosed(&loud, &QWebSocket::disconnected);
        loud.open(QUrl(eventsUrl(server.wsUrl(), ann.token, "ann-loud")));
        QSignalSpy connected(&loud, &QWebSocket::connected);
        QVERIFY(connected.wait(5000));
        loud.sendTextMessage(QString(1024 * 1024, QLatin1Char('x')));
        QVERIFY(loudClosed.wait(5000));

        // A text larger than any sealed message is refused.
        const QJsonObject tooLong{
            {"receiverId", ann.id}, {"type", "text"}, {"content", QString(65 * 1024, 'A')}};
        QCOMPARE(client.post(QStringLiteral("/api/messages"), ben.token, tooLong).status, 413);

        EventSocket benEvents;
        QVERIFY(benEvents.open(eventsUrl(server.wsUrl(), ben.token, "ben-1")));
        QVERIFY(benEvents.next("presence_batch"));
        // Ann's device takes the upgrade, then never reads again.
        QTcpSocket deaf;
        // Once this small buffer fills, Qt stops reading from the kernel. The server's writes to
        // this device then back up, and this socket never reads anything.
        deaf.setReadBufferSize(4096);
        deaf.connectToHost(QHostAddress::LocalHost, quint16(server.baseUrl().port()));
        QVERIFY(deaf.waitForConnected(5000));
        deaf.write(
            "GET /ws?token=" + ann.token.toLatin1() +
            "&deviceId=ann-deaf&deviceName=Deaf&platform=linux HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n");
        // Ben sees Ann come online through the deaf device, which is her only open connection
        // because the loud one was closed.
        const auto online = benEvents.next("presence");
        QVERIFY(online);
        QCOMPARE(online->value("data").toObject().value("online").toBool(), true);

        const QJsonObject text{
            {"receiverId", ann.id}, {"type", "text"}, {"content", QString(60 * 1024, 'A')}};
        std::optional<QJsonObject> offline;
        // Up to 600 posts of 60 KiB, about 35 MiB, are each pushed toward the deaf device. After
        // every post, presence is checked without waiting, so the loop stops as soon as the server
        // gives up on that peer.
        for (int i = 0; i < 600 && !offline; ++i) {
            QVERIFY(client.post(QStringLiteral("/api/messages"), ben.token, text).ok());
            offline = benEvents.next("presence", 0);
        }
        QVERIFY2(offline, "the server kept queueing for a peer that does not read");
        // The offline event must carry exactly Ann's id and online false, with no other fields.
        QCOMPARE(offline->value("data").toObject(), (QJsonObject{{"userId", ann.id}, {"online", false}}));
    }

    // Salts, digests and wrapped keys are for the server's owner alone: the data folder,
    // whether the server makes it or finds it, and all it writes there.
    void dataIsOwnerOnly_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("made by the server") << false;
        QTest::newRow("found open") << true;
    }

    void dataIsOwnerOnly()
    {
        QFETCH(bool, existing);
        QTemporaryDir parent;
        const QString data = parent.filePath(QStringLiteral("data"));
        // In the "found open" row the folder already exists with read and search rights for
        // others. The server must tighten them rather than trust them.
        if (existing) {
            QVERIFY(QDir().mkpath(data));
            QVERIFY(
                QFile::setPermissions(data, QFile::permissions(data) | QFile::ReadOther | QFile::ExeOther));
        }
        ServerProcess server(_invites(), data);
        QVERIFY2(server.start(), qPrintable(server.error()));
        ServerClient client(server.baseUrl());
        _nextInvite = 0;
        const Account ann = _register(client, QStringLiteral("Ann"));
        // A plain file and an avatar both make the server write under the data folder, beyond the
        // database itself.
        QVERIFY(client.upload(QStringLiteral("/api/files"), ann.token, "sealed").ok());
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QVERIFY(client.upload(QStringLiteral("/api/users/me/avatar"), ann.token, png, "a.png").ok());

        // While it runs, with the database's journals beside it.
        QVERIFY(QFile::exists(QDir(data).filePath(QStringLiteral("parlo.sqlite-wal"))));
        // Checked while the server runs, and again after it stops, to cover anything written or
        // renamed at shutdown.
        QCOMPARE(openToOthers(data), QStringList());
        server.stop();
        QCOMPARE(openToOthers(data), QStringList());
    }

    void orphanFileOfAStoppedUpload()
    {
        ServerProcess server(_invites());
        QVERIFY2(server.start(), qPrintable(server.error()));
        ServerClient before(server.baseUrl());
        _nextInvite = 0;
        const Account ann = _register(before, QStringLiteral("Ann"));
        const Response first = before.upload(QStringLiteral("/api/files"), ann.token, "first");
        QVERIFY(first.ok());
        const qint64 firstId = first.object().value("fileId").toInteger();
        // Stopped before planting files, so the server has no chance to touch them until the next
        // start.
        server.stop();

        // What a stop between moving uploads into place and committing their rows left.
        const QDir files(QDir(server.dataDir()).filePath(QStringLiteral("files")));
        // Files for the next three ids, with no rows behind them, stand in the place that newly
        // assigned ids would use.
        for (qint64 id = firstId + 1; id <= firstId + 3; ++id) {
            QFile orphan(files.filePath(QStringLiteral("%1.bin").arg(id)));
            QVERIFY(orphan.open(QIODevice::WriteOnly));
            orphan.write("stale");
        }

        QVERIFY2(server.start(), qPrintable(server.error()));
        ServerClient after(server.baseUrl());
        for (const QByteArray &content : {QByteArray("second"), QByteArray("third")}) {
            const Response up = after.upload(QStringLiteral("/api/files"), ann.token, content);
            QVERIFY2(up.ok(), up.raw.constData());
            const QString path = QStringLiteral("/api/files/%1").arg(up.object().value("fileId").toInteger());
            // Each new upload must read back its own content and never the planted "stale" bytes.
            QCOMPARE(after.get(path, ann.token).raw, content);
        }
        QCOMPARE(after.get(QStringLiteral("/api/files/%1").arg(firstId), ann.token).raw, QByteArray("first"));
        // The test expects the leftover for firstId+3 to be gone after the restart and the two
        // uploads.
        QVERIFY(!files.exists(QStringLiteral("%1.bin").arg(firstId + 3)));
    }
};

// A GUI-less main gives a core event loop, which the nested loops above rely on.
QTEST_GUILESS_MAIN(ServerLimitsTest)
#include "tst_server_limits.moc"
