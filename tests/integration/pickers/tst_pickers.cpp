// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "fake_http_server.h"
#include "screens/pickers/device_list_state.h"
#include "screens/pickers/forward_picker_state.h"
#include "server_process.h"
#include "signed_in_client.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// A picker's device request over `state`, opened as the dialog opens it.
struct OpenRequest {
    DeviceListState request;
    QAbstractItemModelTester tester{request.devices(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};

    explicit OpenRequest(AppState &state)
    {
        request.setAppState(&state);
        request.open();
    }
};

// The forward picker over `state`, opened.
struct OpenForwardPicker {
    ForwardPickerState picker;
    QAbstractItemModelTester friendsTester{picker.friends(),
                                           QAbstractItemModelTester::FailureReportingMode::QtTest};

    explicit OpenForwardPicker(AppState &state)
    {
        picker.setAppState(&state);
        picker.open();
    }
    QStringList friendNames()
    {
        QStringList names;
        for (int row = 0; row < picker.friends()->count(); ++row)
            names << picker.friendTarget(row).name;
        return names;
    }
};

// A URL where nothing listens: every request fails at once.
QUrl deadUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
}

} // namespace

class PickersTest : public QObject {
    Q_OBJECT

    QTemporaryDir _serverData;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<SignedInClient> _alice, _aliceLaptop, _bob, _loner;

    std::unique_ptr<SignedInClient> _account(const QString &name, const QString &invite)
    {
        auto client = std::make_unique<SignedInClient>(_server->baseUrl());
        client->registerAccount(name, invite);
        return client;
    }
    // `client`'s session in an AppState whose server does not answer.
    std::unique_ptr<SignedInClient> _offline(const SignedInClient &client)
    {
        auto offline = std::make_unique<SignedInClient>(deadUrl());
        offline->session = client.session;
        offline->state.onAuthenticated(client.session);
        return offline;
    }

private slots:
    void initTestCase()
    {
        _server = std::make_unique<ServerProcess>(QStringList{"I1", "I2", "I3"}, _serverData.path());
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = _account("alice", "I1");
        _bob = _account("bob", "I2");
        _loner = _account("loner", "I3");
        // Online with a name: the server lists a device while its real-time connection is open.
        _aliceLaptop = std::make_unique<SignedInClient>(_server->baseUrl(), std::nullopt, true);
        await(_aliceLaptop->state.setDeviceName(QStringLiteral("办公室笔记本")));
        _aliceLaptop->login("alice");
        await(_alice->messaging().addFriend("bob"));
    }

    void platformLabelsByExactValue_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("label");
        QTest::newRow("android") << "android"
                                 << "Android";
        QTest::newRow("ios") << "ios"
                             << "iPhone";
        QTest::newRow("windows") << "windows"
                                 << "Windows";
        QTest::newRow("macos") << "macos"
                               << "Mac";
        QTest::newRow("linux") << "linux"
                               << "Linux";
        QTest::newRow("upper case") << "IOS"
                                    << "";
        QTest::newRow("other") << "beos"
                               << "";
    }
    void platformLabelsByExactValue()
    {
        QFETCH(QString, platform);
        QFETCH(QString, label);
        const DeviceRecord record = DeviceRecord::fromJson({{"platform", platform.toStdString()}});
        QCOMPARE(record.platformLabel(), label);
    }

    void recordKeysThatHoldNoTextAreMissing()
    {
        const DeviceRecord record =
            DeviceRecord::fromJson({{"deviceId", "d1"}, {"deviceName", nullptr}, {"platform", 3}});
        QCOMPARE(record.deviceId, QStringLiteral("d1"));
        QCOMPARE(record.title(), QStringLiteral("未命名设备"));
        QCOMPARE(record.platformLabel(), QString());
        QCOMPARE(record.toVariantMap(), QVariantMap({{"deviceId", "d1"}}));
        QCOMPARE(DeviceRecord::fromJson({{"deviceName", "  "}}).title(), QStringLiteral("未命名设备"));
    }

    void noOtherDeviceOnlineGivesAnEmptyList()
    {
        OpenRequest open(_bob->state);
        QVERIFY(open.request.loading());
        QTRY_VERIFY(!open.request.loading());
        QCOMPARE(open.request.error(), QString());
        QCOMPARE(open.request.devices()->count(), 0);
    }

    void listsTheOtherOnlineDevices()
    {
        OpenRequest open(_alice->state);
        QTRY_VERIFY(!open.request.loading());
        QCOMPARE(open.request.error(), QString());
        QTRY_COMPARE(open.request.devices()->count(), 1);
        const QModelIndex row = open.request.devices()->index(0);
        QCOMPARE(row.data(DeviceListModel::NameRole).toString(), QStringLiteral("办公室笔记本"));
        QCOMPARE(row.data(DeviceListModel::PlatformLabelRole).toString(), QStringLiteral("Linux"));
        const QVariantMap record = open.request.devices()->recordAt(0);
        QCOMPARE(record.value("deviceId").toString(), _aliceLaptop->state.deviceId().value_or(QString()));

        // Asked again, the same device keeps its row.
        QSignalSpy removed(open.request.devices(), &QAbstractItemModel::rowsRemoved);
        open.request.fetch();
        QVERIFY(open.request.loading());
        QTRY_VERIFY(!open.request.loading());
        QCOMPARE(open.request.devices()->count(), 1);
        QCOMPARE(removed.count(), 0);
    }

    void closingDuringTheRequestChangesNothing()
    {
        OpenRequest open(_alice->state);
        open.request.close();
        QSignalSpy errors(&open.request, &DeviceListState::errorChanged);
        QSignalSpy inserted(open.request.devices(), &QAbstractItemModel::rowsInserted);
        // Time for the reply to come: it is dropped.
        await(_alice->state.getDevices());
        QTest::qWait(100);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(open.request.error(), QString());
    }

    void failedRequestShowsItsText()
    {
        auto offline = _offline(*_alice);
        OpenRequest open(offline->state);
        QTRY_VERIFY(!open.request.loading());
        QVERIFY(!open.request.error().isEmpty());
        QCOMPARE(open.request.devices()->count(), 0);
    }

    void forwardPickerOffersFriendsButNeverTheUser()
    {
        // A server that lists the user among her own friends.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("poke"));
            db.setDatabaseName(QDir(_server->dataDir()).filePath(QStringLiteral("parlo.sqlite")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            q.prepare(
                QStringLiteral("INSERT INTO friendships (user_id, friend_id, created_at) VALUES (?, ?, ?)"));
            q.addBindValue(_alice->id());
            q.addBindValue(_alice->id());
            q.addBindValue(QStringLiteral("2026-01-01T00:00:00Z"));
            QVERIFY(q.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("poke"));
        await(_alice->state.refresh());
        QCOMPARE(_alice->state.friends().size(), 2);

        OpenForwardPicker open(_alice->state);
        QCOMPARE(open.friendNames(), QStringList({"bob"}));
        QVERIFY(!open.picker.nothingToOffer());
        QTRY_VERIFY(!open.picker.request()->loading());
        const ForwardTarget bob = open.picker.friendTarget(0);
        QCOMPARE(bob, (ForwardTarget{_bob->id(), "bob", _bob->publicKey(), std::nullopt}));
        QTRY_COMPARE(open.picker.request()->devices()->count(), 1);
        const ForwardTarget laptop = open.picker.deviceTarget(0);
        QCOMPARE(laptop, (ForwardTarget{_alice->id(), "办公室笔记本", _alice->publicKey(),
                                        _aliceLaptop->state.deviceId()}));
    }

    void noFriendsAndAFailedRequestShowOnlyTheError()
    {
        auto offline = _offline(*_loner);
        OpenForwardPicker open(offline->state);
        QTRY_VERIFY(!open.picker.request()->loading());
        QVERIFY(!open.picker.request()->error().isEmpty());
        QCOMPARE(open.picker.friends()->count(), 0);
        QVERIFY(!open.picker.nothingToOffer());
    }

    void nothingToOfferWhenThereIsNoTarget()
    {
        OpenForwardPicker open(_loner->state);
        QVERIFY(!open.picker.nothingToOffer()); // still asking
        QTRY_VERIFY(open.picker.nothingToOffer());
    }

    void unnamedDeviceIsForwardedToAsDevice()
    {
        // The server's list as another server could send it: no name, an upper-case platform.
        FakeHttpServer fake;
        fake.answer.body = R"({"code":0,"message":null,"data":[{"deviceId":"d1","platform":"IOS"}]})";
        auto client = std::make_unique<SignedInClient>(fake.url());
        client->session = _loner->session;
        client->state.onAuthenticated(_loner->session);
        OpenForwardPicker open(client->state);
        QTRY_VERIFY(!open.picker.request()->loading());
        const QModelIndex row = open.picker.request()->devices()->index(0);
        QCOMPARE(row.data(DeviceListModel::NameRole).toString(), QStringLiteral("未命名设备"));
        QCOMPARE(row.data(DeviceListModel::PlatformLabelRole).toString(), QString());
        QCOMPARE(open.picker.deviceTarget(0),
                 (ForwardTarget{_loner->id(), "设备", _loner->publicKey(), QStringLiteral("d1")}));
    }
};

QTEST_MAIN(PickersTest)
#include "tst_pickers.moc"
