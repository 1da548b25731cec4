// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host.h"
#include "state/realtime_link.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>
#include <vector>

using namespace parlo;
using nlohmann::json;

// These declarations let json and RealtimeIdentity be used as QTest data columns and fetched with
// QFETCH.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(RealtimeIdentity)

namespace {

// A loopback port that refuses connections: listened on once, then closed.
quint16 refusingPort()
{
    // With no port given, listen picks a free one. The probe closes when it goes out of scope, so
    // the returned port has nothing listening on it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

using Presence = QList<QPair<qint64, bool>>;

// Checks after every batch of events, so that a state lasting a few milliseconds is seen.
template <typename Condition> bool waitFor(Condition condition)
{
    // Each wait gives up after 5 seconds and returns false, which the callers turn into a failed
    // check.
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // This blocks until events arrive or 10 ms pass, then checks the condition again, so the
        // loop neither spins nor oversleeps.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace

class TestRealtimeLink : public QObject {
    Q_OBJECT

private slots:
    void chatPeer_data()
    {
        QTest::addColumn<json>("data");
        QTest::addColumn<std::optional<qint64>>("ownId");
        QTest::addColumn<qint64>("expected");
        // The own id is 5. The peer is the sender unless the sender is you, in which case it is
        // the receiver. With no receiver the result is your own id. A sender that is not an
        // integer gives the receiver. A result of -1 means no usable ids, data that is not an
        // object, or no session.
        const std::optional<qint64> me = 5;
        QTest::newRow("someone else wrote") << json{{"senderId", 7}, {"receiverId", 5}} << me << qint64(7);
        QTest::newRow("own message from another device")
            << json{{"senderId", 5}, {"receiverId", 42}} << me << qint64(42);
        QTest::newRow("own message without receiver") << json{{"senderId", 5}} << me << qint64(5);
        QTest::newRow("sender not an integer")
            << json{{"senderId", "7"}, {"receiverId", 42}} << me << qint64(42);
        QTest::newRow("no ids") << json{{"senderId", nullptr}} << me << qint64(-1);
        QTest::newRow("data null") << json(nullptr) << me << qint64(-1);
        QTest::newRow("data a list") << json::array({7}) << me << qint64(-1);
        QTest::newRow("no session") << json{{"senderId", 7}, {"receiverId", 5}} << std::optional<qint64>()
                                    << qint64(-1);
    }
    void chatPeer()
    {
        QFETCH(json, data);
        QFETCH(std::optional<qint64>, ownId);
        QFETCH(qint64, expected);
        // chatPeer is static, so this needs no link or connection.
        QCOMPARE(RealtimeLink::chatPeer(data, ownId), expected);
    }

    void presenceEvents_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<json>("data");
        QTest::addColumn<Presence>("expected");
        // In these rows "online" must be a boolean. A batch emits its entries in order, skips
        // non-objects and stops at the first entry whose userId is a string, so later valid
        // entries are dropped.
        const json ann = {{"userId", 1}, {"online", true}};
        const json bob = {{"userId", 2}, {"online", false}};
        const json cid = {{"userId", 3}, {"online", true}};
        QTest::newRow("single") << "presence" << ann << Presence{{1, true}};
        QTest::newRow("single malformed") << "presence" << json{{"userId", 1}, {"online", 1}} << Presence{};
        QTest::newRow("single not an object") << "presence" << json::array({ann}) << Presence{};
        QTest::newRow("batch in order")
            << "presence_batch" << json::array({ann, bob, cid}) << Presence{{1, true}, {2, false}, {3, true}};
        QTest::newRow("batch stops at a string id")
            << "presence_batch" << json::array({ann, {{"userId", "2"}, {"online", false}}, cid})
            << Presence{{1, true}};
        QTest::newRow("batch skips what is not an object")
            << "presence_batch" << json::array({ann, 17, cid}) << Presence{{1, true}, {3, true}};
        QTest::newRow("batch not a list") << "presence_batch" << ann << Presence{};
        QTest::newRow("other type") << "typing" << ann << Presence{};
    }
    void presenceEvents()
    {
        QFETCH(QString, type);
        QFETCH(json, data);
        QFETCH(Presence, expected);
        // Port 1 is never dialled here; events are fed straight into _onWsEvent.
        RealtimeLink link(QUrl(QStringLiteral("ws://127.0.0.1:1")));
        Presence seen;
        connect(&link, &RealtimeLink::presenceChanged, this, [&seen](qint64 userId, bool online) {
            seen.append({userId, online});
        });
        QSignalSpy conversations(&link, &RealtimeLink::conversationChanged);
        link._onWsEvent(type, data);
        QCOMPARE(seen, expected);
        // Presence events must never also report a conversation change.
        QCOMPARE(conversations.count(), 0);
    }

    void conversationEvents()
    {
        RealtimeLink link(QUrl(QStringLiteral("ws://127.0.0.1:1")));
        QList<json> seen;
        connect(&link, &RealtimeLink::conversationChanged, this, [&seen](const json &data) { seen << data; });
        const json data = {{"senderId", 7}, {"receiverId", 5}};
        link._onWsEvent(QStringLiteral("message"), data);
        link._onWsEvent(QStringLiteral("recall"), nullptr);
        link._onWsEvent(QStringLiteral("presence"), data);
        // "message" and "recall" each emit conversationChanged with their data, even when it is
        // null; "presence" emits nothing here.
        QCOMPARE(seen, (QList<json>{data, nullptr}));
    }

    void connectionUrl_data()
    {
        QTest::addColumn<RealtimeIdentity>("identity");
        QTest::addColumn<QString>("query");
        // The platform id is appended by the test. The device name is form-encoded, with the space
        // as '+' and the middle dot as its UTF-8 escape.
        QTest::newRow("all") << RealtimeIdentity{"t0k", "d1", "Linux · box"}
                             << "token=t0k&deviceId=d1&deviceName=Linux+%C2%B7+box&platform=";
        QTest::newRow("no device name")
            << RealtimeIdentity{"t0k", "d1", std::nullopt} << "token=t0k&deviceId=d1&platform=";
        // In this row '+', '=' and '&' in the token are escaped, the missing deviceId is left out
        // and the Chinese name is UTF-8 escaped.
        QTest::newRow("form escapes") << RealtimeIdentity{"a+b=c&d", std::nullopt, "张 三"}
                                      << "token=a%2Bb%3Dc%26d&deviceName=%E5%BC%A0+%E4%B8%89&platform=";
    }
    void connectionUrl()
    {
        QFETCH(RealtimeIdentity, identity);
        QFETCH(QString, query);
        const QUrl url =
            RealtimeLink::connectionUrl(QUrl(QStringLiteral("wss://chat.example:8443/base?x=1")), identity);
        // The base URL's path /base and query x=1 are dropped; scheme, host and port stay and the
        // path becomes /ws.
        QCOMPARE(url.toString(QUrl::RemoveQuery), QStringLiteral("wss://chat.example:8443/ws"));
        QCOMPARE(url.query(QUrl::FullyEncoded), query + platform::platformId());
    }

    void reconnectDelays()
    {
        // Delays are in seconds, indexed by attempts so far: 3 for the first two, then doubling up
        // to a cap of 30.
        const QList<int> expected{3, 3, 6, 12, 24, 30, 30, 30};
        for (int attempts = 0; attempts < expected.size(); ++attempts)
            QCOMPARE(RealtimeLink::reconnectDelay(attempts).count(), expected.at(attempts));
    }

    // Against a refused port, each loss schedules one reconnection with the next delay.
    void reconnectsWithGrowingDelays()
    {
        // The shortest delay (120 ms) must outlast a refused attempt on a busy machine.
        const double scale = 0.04;
        // With scale 0.04, the 3 s delay becomes 120 ms and the 30 s cap becomes 1.2 s.
        RealtimeLink link(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(refusingPort())), scale);
        const RealtimeIdentity identity{"t0k", std::nullopt, std::nullopt};
        QSignalSpy due(&link, &RealtimeLink::reconnectDue);
        QList<qint64> delays;
        while (delays.size() < 8) {
            // Each connectAs to the refused port fails, and that loss schedules a reconnection.
            link.connectAs(identity);
            QVERIFY(waitFor([&link] { return link.pendingReconnect().has_value(); }));
            // pendingReconnect is in scaled milliseconds. Dividing it back gives whole seconds,
            // e.g. 120 / 0.04 / 1000 = 3.
            delays << qRound(link.pendingReconnect()->count() / scale / 1000);
            // A loss while a reconnection is pending schedules nothing more.
            const int attempts = link.reconnectAttempts();
            // This second attempt also fails while the first reconnection is still pending.
            link.connectAs(identity);
            // When reconnectDue fires, the pending reconnection is cleared, which is checked just
            // below.
            QTRY_COMPARE(due.count(), delays.size());
            QCOMPARE(link.reconnectAttempts(), attempts);
            QVERIFY(!link.pendingReconnect());
        }
        QCOMPARE(delays, (QList<qint64>{3, 3, 6, 12, 24, 30, 30, 30}));
        // After eight losses the test expects the counter to have stopped at 6, where the delay is
        // already at its cap.
        QCOMPARE(link.reconnectAttempts(), 6);

        // Any event starts the delays afresh.
        link._onWsEvent(QStringLiteral("ping"), nullptr);
        // A "ping" with null data counts as an event and resets the counter.
        QCOMPARE(link.reconnectAttempts(), 0);
    }

    // Only a connection that follows a loss may have missed events; the first of a
    // session, or one after a sign-out, has not. An attempt that never opens is told.
    void reconnectionAfterLoss()
    {
        // Port 0 lets the system pick a free port.
        QWebSocketServer server(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        std::vector<std::unique_ptr<QWebSocket>> peers;
        connect(&server, &QWebSocketServer::newConnection, this, [&] {
            // Each accepted socket is owned by peers, so the test decides when it closes.
            while (QWebSocket *socket = server.nextPendingConnection())
                peers.emplace_back(socket);
        });
        RealtimeLink link(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())), 0.01);
        // The test answers reconnectDue the way the link's owner would, by connecting again.
        connect(&link, &RealtimeLink::reconnectDue, this, [&link] {
            link.connectAs({"t0k", std::nullopt, std::nullopt});
        });
        QSignalSpy reconnected(&link, &RealtimeLink::reconnected);
        QSignalSpy failed(&link, &RealtimeLink::attemptFailed);

        link.connectAs({"t0k", std::nullopt, std::nullopt});
        QTRY_COMPARE(peers.size(), size_t(1));
        // Aborting from the server side counts as a loss; the link must come back as a second peer
        // and report one reconnection.
        peers.back()->abort();
        QTRY_COMPARE(peers.size(), size_t(2));
        QTRY_COMPARE(reconnected.count(), 1);

        // Refused while the server is away, then back: one more reconnection.
        const quint16 port = server.serverPort();
        // Closing the server stops new connections but leaves the open peer, which is then
        // aborted. The retry is refused, which must emit attemptFailed. Listening again on the
        // same port lets a later retry succeed.
        server.close();
        peers.back()->abort();
        QTRY_VERIFY(failed.count() >= 1);
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QTRY_COMPARE(reconnected.count(), 2);

        // A connection made after disconnect is the first of a new session, so it must not emit
        // reconnected.
        link.disconnect();
        link.connectAs({"t0k", std::nullopt, std::nullopt});
        QTRY_COMPARE(peers.size(), size_t(4));
        QTRY_COMPARE(peers.back()->state(), QAbstractSocket::ConnectedState);
        // The 100 ms wait gives a late reconnected signal the chance to arrive before the count is
        // checked.
        QTest::qWait(100);
        QCOMPARE(reconnected.count(), 2);
    }

    void disconnectDropsPendingReconnection()
    {
        // With scale 0.01 the first delay is 30 ms, so the 100 ms wait below outlasts it.
        RealtimeLink link(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(refusingPort())), 0.01);
        QSignalSpy due(&link, &RealtimeLink::reconnectDue);
        link.connectAs({"t0k", std::nullopt, std::nullopt});
        QTRY_VERIFY(link.pendingReconnect());
        link.disconnect();
        QVERIFY(!link.pendingReconnect());
        QCOMPARE(link.reconnectAttempts(), 0);
        QTest::qWait(100);
        // No reconnectDue fires after disconnect, even though the dropped timer would have been
        // due.
        QCOMPARE(due.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRealtimeLink)
#include "test_realtime_link.moc"
