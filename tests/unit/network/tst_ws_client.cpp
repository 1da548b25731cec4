// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/ws_client.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>
#include <vector>

using namespace parlo;

namespace {

// Counts what the client reports to its owner.
struct Owner {
    // The client gets four callbacks: events recorded as "type data", a loss counter, an open
    // counter, and the keepalive timings. client is declared after the counters, so they are
    // initialized before it can call them.
    explicit Owner(WsKeepalive keepalive = {})
        : client(
              [this](const QString &type, const nlohmann::json &data) {
                  events << type + u' ' + QString::fromStdString(data.dump());
                  // The throw happens after the event is recorded, to check that a failing handler
                  // does not stop later events or drop the connection.
                  if (type == QLatin1String("boom"))
                      throw std::runtime_error("handler failed");
              },
              [this] { ++losses; }, [this] { ++opened; }, keepalive)
    {
    }

    QStringList events; // "type data" per event
    int losses = 0;
    int opened = 0;
    WsClient client;
};

// A loopback WebSocket server that keeps its connections open.
class Server {
public:
    Server()
    {
        // Port 0 lets the system pick a free port; url() reads it back with serverPort().
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QWebSocketServer::newConnection, &_server, [this] {
            // All pending connections are taken at once. unique_ptr keeps each socket alive, and
            // so open, until the Server is destroyed.
            while (QWebSocket *socket = _server.nextPendingConnection())
                sockets.emplace_back(socket);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?x=1").arg(_server.serverPort())); }

    // Only sockets still connected are counted, so a replaced connection that was closed drops
    // out.
    int openCount() const
    {
        return int(std::count_if(sockets.begin(), sockets.end(), [](const auto &s) {
            return s->state() == QAbstractSocket::ConnectedState;
        }));
    }

    std::vector<std::unique_ptr<QWebSocket>> sockets;

private:
    QWebSocketServer _server{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
};

} // namespace

class WsClientTest : public QObject {
    Q_OBJECT

private slots:
    void framesBecomeEvents();
    void tooDeepFrameIsDropped();
    void oversizedMessageEndsTheConnection();
    void failedAttemptIsOneLoss();
    void serverClosingIsOneLoss();
    void disconnectIsSilent();
    void connectReplacesSilently();
    void silentPeerIsLost();
};

// Only text frames holding a JSON object with a string "type" become events. The array, numeric
// type, non-JSON and binary frames are dropped, and missing data becomes null.
void WsClientTest::framesBecomeEvents()
{
    Server server;
    Owner owner;
    owner.client.connect(server.url());
    QTRY_COMPARE(server.openCount(), 1);

    QWebSocket &peer = *server.sockets.front();
    for (const char *frame :
         {R"({"type":"message","data":{"id":1}})", R"({"type":"online"})", "[1,2]", R"({"type":5,"data":1})",
          "not json", R"({"type":"boom","data":0})", R"({"type":"recall","data":[2]})"})
        peer.sendTextMessage(QString::fromUtf8(frame));
    peer.sendBinaryMessage(R"({"type":"binary"})");
    peer.sendTextMessage(QStringLiteral(R"({"type":"last","data":"中"})"));

    // "last" is sent after every dropped frame, so once five events arrive, all the frames before
    // it have been handled.
    QTRY_COMPARE(owner.events.size(), 5);
    QCOMPARE(owner.events, QStringList({QStringLiteral(R"(message {"id":1})"), QStringLiteral("online null"),
                                        QStringLiteral("boom 0"), QStringLiteral("recall [2]"),
                                        QStringLiteral(R"(last "中")")}));
    QCOMPARE(owner.losses, 0);
    QVERIFY(owner.client.isConnected());
}

// Nested far beyond any event: dropped like any malformed frame, without walking it.
void WsClientTest::tooDeepFrameIsDropped()
{
    Server server;
    Owner owner;
    owner.client.connect(server.url());
    QTRY_COMPARE(server.openCount(), 1);

    // 100000 nested arrays give a frame of 200000 brackets.
    const int depth = 100000;
    const QString deep =
        QStringLiteral(R"({"type":"deep","data":)") + QString(depth, u'[') + QString(depth, u']') + u'}';
    server.sockets.front()->sendTextMessage(deep);
    server.sockets.front()->sendTextMessage(QStringLiteral(R"({"type":"after"})"));

    // "after" arriving alone shows the deep frame was dropped and the connection kept.
    QTRY_COMPARE(owner.events, QStringList{QStringLiteral("after null")});
    QCOMPARE(owner.losses, 0);
}

// A message larger than any event closes the connection, reported as one loss, before
// it is held in memory.
void WsClientTest::oversizedMessageEndsTheConnection()
{
    Server server;
    Owner owner;
    owner.client.connect(server.url());
    QTRY_COMPARE(server.openCount(), 1);

    // 2 << 20 is 2097152 characters of padding in one message.
    const QString padding(2 << 20, u'x');
    server.sockets.front()->sendTextMessage(QStringLiteral(R"({"type":"big","data":")") + padding +
                                            QStringLiteral(R"("})"));

    QTRY_COMPARE(owner.losses, 1);
    QVERIFY(owner.events.isEmpty());
    QVERIFY(!owner.client.isConnected());
}

void WsClientTest::failedAttemptIsOneLoss()
{
    // The port is bound and then released, so the connect goes to a port with nothing listening
    // and fails.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(closed.serverPort()));
    closed.close();

    Owner owner;
    owner.client.connect(url);
    QTRY_COMPARE(owner.losses, 1);
    // The wait checks that the failure is not reported a second time later.
    QTest::qWait(200);
    QCOMPARE(owner.losses, 1);
    QVERIFY(!owner.client.isConnected());
}

void WsClientTest::serverClosingIsOneLoss()
{
    Server server;
    Owner owner;
    owner.client.connect(server.url());
    QTRY_COMPARE(server.openCount(), 1);

    // abort drops the TCP connection with no closing handshake.
    server.sockets.front()->abort();
    QTRY_COMPARE(owner.losses, 1);
    QTest::qWait(200);
    QCOMPARE(owner.losses, 1);
    QVERIFY(!owner.client.isConnected());

    // The owner reconnects from its own loss handler later; the client is reusable.
    owner.client.connect(server.url());
    QTRY_COMPARE(server.openCount(), 1);
}

void WsClientTest::disconnectIsSilent()
{
    Server server;
    Owner owner;
    owner.client.connect(server.url());
    QTRY_COMPARE(server.openCount(), 1);
    QSignalSpy closed(server.sockets.front().get(), &QWebSocket::disconnected);

    // The second disconnect must do nothing. Neither call counts as a loss, and the peer sees a
    // normal close code.
    owner.client.disconnect();
    owner.client.disconnect();
    QVERIFY(closed.wait());
    QCOMPARE(server.sockets.front()->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    QTest::qWait(200);
    QCOMPARE(owner.losses, 0);
    QVERIFY(!owner.client.isConnected());
}

// A second connect closes the first connection without a loss. "stale", sent on the old one, must
// never become an event.
void WsClientTest::connectReplacesSilently()
{
    Server server;
    Owner owner;
    owner.client.connect(server.url());
    QTRY_COMPARE(server.openCount(), 1);
    owner.client.connect(server.url());
    server.sockets.front()->sendTextMessage(QStringLiteral(R"({"type":"stale"})"));

    // Two server sockets exist, but only the newer one is still connected.
    QTRY_COMPARE(server.sockets.size(), size_t(2));
    QTRY_COMPARE(server.openCount(), 1);
    QCOMPARE(server.sockets.back()->state(), QAbstractSocket::ConnectedState);
    server.sockets.back()->sendTextMessage(QStringLiteral(R"({"type":"fresh"})"));
    QTRY_COMPARE(owner.events, QStringList{QStringLiteral("fresh null")});
    QCOMPARE(owner.losses, 0);
}

// Pings keep a quiet connection that answers them; a peer that does not answer, here
// one that never takes up the opening handshake, is one loss.
void WsClientTest::silentPeerIsLost()
{
    using namespace std::chrono_literals;
    // Short keepalive timings keep the test under a second. Each wait of 400 ms is longer than
    // both.
    const WsKeepalive brief{20ms, 300ms};
    Server server;
    Owner quiet(brief);
    quiet.client.connect(server.url());
    QTRY_COMPARE(quiet.opened, 1);
    QTest::qWait(400);
    QCOMPARE(quiet.losses, 0);
    QVERIFY(quiet.client.isConnected());

    // This server accepts TCP but never answers the WebSocket handshake, so the client never opens
    // and must report exactly one loss.
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
    Owner owner(brief);
    owner.client.connect(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(mute.serverPort())));
    QTRY_COMPARE(owner.losses, 1);
    QVERIFY(!owner.client.isConnected());
    QTest::qWait(400);
    QCOMPARE(owner.losses, 1);
    QCOMPARE(owner.opened, 0);
}

QTEST_GUILESS_MAIN(WsClientTest)
#include "tst_ws_client.moc"
