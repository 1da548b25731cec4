// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "fake_http_server.h"
#include "services/messaging_service.h"

#include <QTest>

using namespace parlo;

namespace {
// A null text stands for "not given".
std::optional<QString> given(const QString &id)
{
    // Only a null QString counts as absent; an empty but non-null string such as QString("") would
    // still be sent as a value.
    return id.isNull() ? std::nullopt : std::optional(id);
}
} // namespace

// What the messaging service puts on the wire, as a recording server sees it.
class MessagingRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void historyQueryKeepsItsOrder_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("myDeviceId");
        QTest::addColumn<int>("limit");
        // The expected query always lists peerId and limit first, then deviceId, myDeviceId and
        // beforeId, each only when given, so a row fails if the service reorders parameters.
        QTest::addColumn<qint64>("beforeId"); // 0: not given
        QTest::addColumn<QString>("query");

        // A default-constructed QString is null, which given() turns into std::nullopt.
        const QString none;
        QTest::newRow("friend chat, no device") << none << none << 100 << qint64(0) << "peerId=42&limit=100";
        // The space in "desk 1" must reach the wire as %20.
        QTest::newRow("friend chat") << none << "desk 1" << 100 << qint64(0)
                                     << "peerId=42&limit=100&myDeviceId=desk%201";
        QTest::newRow("own devices, probe")
            << "laptop"
            << "desk" << 1 << qint64(0) << "peerId=42&limit=1&deviceId=laptop&myDeviceId=desk";
        QTest::newRow("own devices, further back")
            << "laptop"
            << "desk" << 100 << qint64(9001)
            << "peerId=42&limit=100&deviceId=laptop&myDeviceId=desk&beforeId=9001";
        QTest::newRow("friend chat, further back")
            << none << none << 100 << qint64(7) << "peerId=42&limit=100&beforeId=7";
    }
    void historyQueryKeepsItsOrder()
    {
        QFETCH(QString, deviceId);
        QFETCH(QString, myDeviceId);
        QFETCH(int, limit);
        QFETCH(qint64, beforeId);
        QFETCH(QString, query);

        FakeHttpServer server;
        // The reply envelope carries an empty data list, so getHistory completes with an empty
        // result and the test can check the request alone.
        server.answer.body = R"({"code":0,"message":null,"data":[]})";
        ApiClient api(server.url());
        CryptoService crypto;
        const MessagingService messaging(api, crypto, SessionData{});

        // A beforeId of 0 in the table means it is not given, so it is passed as std::nullopt.
        QVERIFY(test::await(messaging.getHistory(42, given(deviceId), given(myDeviceId), limit,
                                                 beforeId ? std::optional(beforeId) : std::nullopt))
                    .isEmpty());
        QCOMPARE(server.received.size(), 1);
        QCOMPARE(server.received[0].url.path(), QStringLiteral("/api/messages"));
        // FullyEncoded gives the exact text sent, so both the parameter order and the percent
        // escapes are compared.
        QCOMPARE(server.received[0].url.query(QUrl::FullyEncoded), query);
    }
};

QTEST_GUILESS_MAIN(MessagingRequestsTest)
#include "tst_messaging_requests.moc"
