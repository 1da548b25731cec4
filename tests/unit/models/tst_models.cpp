// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/conversation.h"
#include "models/file_metadata.h"
#include "models/friend.h"
#include "models/message.h"
#include "models/record_reader.h"
#include "models/roster.h"

#include <QTest>

using namespace parlo;
using nlohmann::json;

// std::string is used as a test data column type, which QTest can only hold once it is declared as
// a metatype.
Q_DECLARE_METATYPE(std::string)

namespace {

json parsed(const char *text)
{
    // json::parse throws on malformed text, so a broken literal fails the test instead of reading
    // as null.
    return json::parse(text);
}

// The key named by the failure, or "" when the read succeeded.
template <typename Record> std::string failingKey(const json &record)
{
    try {
        Record::fromJson(record);
    } catch (const RecordFormatError &error) {
        return error.key();
    }
    return {};
}

// Carries each key that readFailures shows a message needs, so tests can change one key and leave
// the rest valid.
const char *const validMessage =
    R"({"id":7,"senderId":1,"receiverId":2,"type":"text","content":"c2VhbGVk","createdAt":"2026-03-01T10:00:00Z"})";

} // namespace

class ModelsTest : public QObject {
    Q_OBJECT

private slots:
    void friendDefaults()
    {
        // Only id is given; every other field must take its default.
        const Friend f = Friend::fromJson(parsed(R"({"id":3})"));
        QCOMPARE(f.id, 3);
        QCOMPARE(f.username, QString());
        QCOMPARE(f.idPub, QString());
        QCOMPARE(f.online, false);
        QVERIFY(!f.nickname && !f.avatar);
        // With no nickname and an empty username, the display name is empty too.
        QCOMPARE(f.displayName(), QString());

        const Friend g = Friend::fromJson(parsed(
            R"({"id":4,"username":"bob","idPub":"a2V5","online":true,"nickname":null,"avatar":"a.png"})"));
        QCOMPARE(g.username, QStringLiteral("bob"));
        QCOMPARE(g.idPub, QStringLiteral("a2V5"));
        QVERIFY(g.online);
        QVERIFY(!g.nickname);
        QCOMPARE(g.avatar, QStringLiteral("a.png"));
    }

    void readFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<std::string>("key");
        // A required key absent or mistyped, or any key of the wrong type, fails the read.
        QTest::newRow("friend id as text") << "friend" << QByteArray(R"({"id":"3"})") << std::string("id");
        QTest::newRow("friend id missing")
            << "friend" << QByteArray(R"({"username":"a"})") << std::string("id");
        // A fractional id fails rather than being rounded or cut to 3.
        QTest::newRow("friend id fraction") << "friend" << QByteArray(R"({"id":3.5})") << std::string("id");
        QTest::newRow("friend online as text")
            << "friend" << QByteArray(R"({"id":3,"online":"yes"})") << std::string("online");
        // When the record itself is not an object, the error names the key "record".
        QTest::newRow("friend not an object") << "friend" << QByteArray("[1]") << std::string("record");
        QTest::newRow("conversation peerId null")
            << "conversation" << QByteArray(R"({"peerId":null})") << std::string("peerId");
        QTest::newRow("conversation lastMessageId as text")
            << "conversation" << QByteArray(R"({"peerId":1,"lastMessageId":"9"})")
            << std::string("lastMessageId");
        QTest::newRow("conversation bad time")
            << "conversation" << QByteArray(R"({"peerId":1,"lastMessageTime":"yesterday"})")
            << std::string("lastMessageTime");
        QTest::newRow("message receiverId as text")
            << "message"
            << QByteArray(
                   R"({"id":7,"senderId":1,"receiverId":"2","type":"text","content":"x","createdAt":"2026-03-01T10:00:00Z"})")
            << std::string("receiverId");
        QTest::newRow("message without createdAt")
            << "message" << QByteArray(R"({"id":7,"senderId":1,"receiverId":2,"type":"text","content":"x"})")
            << std::string("createdAt");
        // targetDeviceId must be text; a number fails the read.
        QTest::newRow("message targetDeviceId as number")
            << "message"
            << QByteArray(
                   R"({"id":7,"senderId":1,"receiverId":2,"type":"text","content":"x","createdAt":"2026-03-01T10:00:00Z","targetDeviceId":5})")
            << std::string("targetDeviceId");
    }

    void readFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, record);
        QFETCH(std::string, key);
        const json value = json::parse(record.constData());
        // kind picks which record type reads the JSON.
        const std::string failed = kind == QLatin1String("friend")         ? failingKey<Friend>(value)
                                   : kind == QLatin1String("conversation") ? failingKey<Conversation>(value)
                                                                           : failingKey<Message>(value);
        QCOMPARE(failed, key);
    }

    void listFailsWhole()
    {
        QCOMPARE(readRecords<Friend>(parsed(R"([{"id":1},{"id":2}])")).size(), 2);
        // A list that is not an array, holds a non-object, or holds one bad record fails whole; no
        // good records are returned from it.
        for (const char *bad : {R"({"id":1})", R"([{"id":1},"x"])", R"([{"id":1},{"id":"2"}])"}) {
            try {
                readRecords<Friend>(parsed(bad));
                QFAIL(bad);
            } catch (const RecordFormatError &) {
            }
        }
    }

    void displayNames_data()
    {
        QTest::addColumn<QByteArray>("conversation");
        QTest::addColumn<QString>("expected");
        // A row with a device id is named by its device name, or by a fixed label when it has
        // none, whatever the peer's names are.
        QTest::newRow("device without name")
            << QByteArray(R"({"peerId":1,"peerUsername":"me","deviceId":"d2"})") << QStringLiteral("设备");
        QTest::newRow("device with name")
            << QByteArray(R"({"peerId":1,"peerNickname":"Me","deviceId":"d2","deviceName":"Laptop"})")
            << QStringLiteral("Laptop");
        // An empty device id counts as no device, so the row is named like a friend.
        QTest::newRow("empty device id is a friend row")
            << QByteArray(R"({"peerId":1,"peerUsername":"bob","deviceId":""})") << QStringLiteral("bob");
        // A nickname of only spaces is ignored and the username is shown; a non-blank nickname is
        // shown as it was sent, spaces included.
        QTest::newRow("nickname of spaces ignored")
            << QByteArray(R"({"peerId":1,"peerUsername":"bob","peerNickname":"   "})")
            << QStringLiteral("bob");
        QTest::newRow("nickname kept with its spaces")
            << QByteArray(R"({"peerId":1,"peerUsername":"bob","peerNickname":" Bobby "})")
            << QStringLiteral(" Bobby ");
    }

    void displayNames()
    {
        QFETCH(QByteArray, conversation);
        QFETCH(QString, expected);
        const json record = json::parse(conversation.constData());
        QCOMPARE(Conversation::fromJson(record).displayName(), expected);
        // A friend record follows the same nickname rule.
        const Friend f = Friend::fromJson({{"id", 1},
                                           {"username", record.value("peerUsername", "")},
                                           {"nickname", record.value("peerNickname", json())}});
        // Device rows are skipped: the friend built here has no device to take its name from.
        if (!record.contains("deviceId") || record["deviceId"] == "")
            QCOMPARE(f.displayName(), expected);
    }

    void messageDefaultsAndTime()
    {
        const Message m = Message::fromJson(parsed(validMessage));
        QCOMPARE(m.status, QStringLiteral("normal"));
        QVERIFY(!m.burnAfter);
        QVERIFY(!m.metadata && !m.senderDeviceId);
        // createdAt is held in local time but keeps the same instant as the UTC time sent.
        QCOMPARE(m.createdAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(m.createdAt.toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));

        json recalled = parsed(validMessage);
        // update merges these keys into the valid message and overwrites any already present.
        recalled.update({{"status", "recalled"}, {"burnAfter", true}, {"senderDeviceId", "d1"}});
        const Message r = Message::fromJson(recalled);
        QVERIFY(r.isRecalled());
        QVERIFY(r.burnAfter);
        QCOMPARE(r.senderDeviceId, QStringLiteral("d1"));
    }

    void fileMetadataText()
    {
        // Compact, keys in order, non-ASCII kept as UTF-8: peers read these exact forms.
        QCOMPARE(storedFileMetadata(5, "a2V5", "报告 \"v2\".pdf", 61),
                 QStringLiteral("{\"fileId\":5,\"encryptedFileKey\":\"a2V5\",\"originalName\":\"报告 "
                                "\\\"v2\\\".pdf\",\"size\":61}"));
        // A size of 0 is still written out.
        QCOMPARE(lanFileMetadata("照片.png", 0),
                 QStringLiteral(R"({"viaLan":true,"originalName":"照片.png","size":0})"));
    }

    void presenceAndAvatars()
    {
        // Friend id 3 appears twice, first offline and then online.
        const QList<Friend> friends = readRecords<Friend>(parsed(
            R"([{"id":2,"online":true,"avatar":"b"},{"id":3,"online":false},{"id":3,"online":true}])"));
        QList<Conversation> conversations = readRecords<Conversation>(parsed(
            R"([{"peerId":3,"peerAvatar":"c"},{"peerId":2,"peerAvatar":"b"},{"peerId":9,"online":true},
                {"peerId":1,"peerAvatar":"me","deviceId":"d2"},{"peerId":4,"peerAvatar":"d"}])"));
        syncPresence(conversations, friends);
        // The first conversation is peer 3, which takes its presence from the friend entries with
        // that id.
        QCOMPARE(conversations[0].online, true); // the last friend with id 3 wins
        QCOMPARE(conversations[1].online, true);
        QCOMPARE(conversations[2].online, true); // no friend: as the server sent it
        // Each avatar owner appears once, though id 2 has an avatar in both lists; the device
        // row's avatar is left out.
        QCOMPARE(avatarOwners(friends, conversations), (QList<qint64>{2, 3, 4}));
    }
};

QTEST_GUILESS_MAIN(ModelsTest)
#include "tst_models.moc"
