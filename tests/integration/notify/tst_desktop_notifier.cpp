// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications over a private session bus: a notification service of
// the test's own receives the calls; clicking its notification opens the
// conversation in the app's home screen.

#include "coro_test.h"
#include "platform/desktop_notifier.h"
#include "screens/home/home_screen_state.h"
#include "server_process.h"
#include "signed_in_client.h"
#include "state/message_notices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {
const QString servicePath = QStringLiteral("/org/freedesktop/Notifications");
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
} // namespace

// Answers Notify as a notification server does: a new id, or the one it replaces.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        uint replacesId;
        QString icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
        uint id;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        const uint id = replacesId != 0 ? replacesId : ++_lastId;
        calls << Call{appName, replacesId, icon, summary, body, actions, hints, timeout, id};
        return id;
    }

private:
    uint _lastId = 40;
};

// Counts the service's NotificationClosed signals as the app's bus delivers them.
class ClosedSignals : public QObject {
    Q_OBJECT

public:
    int count = 0;

public slots:
    void onClosed(uint, uint) { ++count; }
};

class DesktopNotifierTest : public QObject {
    Q_OBJECT

    QProcess _daemon;
    std::optional<QDBusConnection> _serviceBus, _appBus;
    FakeNotificationService _service;

    void _emit(const QString &signal, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createSignal(servicePath, serviceName, signal);
        message.setArguments(arguments);
        QVERIFY(_serviceBus->send(message));
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        _daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address")});
        QVERIFY(_daemon.waitForStarted());
        QTRY_VERIFY(_daemon.canReadLine());
        const QString address = QString::fromUtf8(_daemon.readLine()).trimmed();
        _serviceBus = QDBusConnection::connectToBus(address, QStringLiteral("notification-service"));
        _appBus = QDBusConnection::connectToBus(address, QStringLiteral("app"));
        QVERIFY(_serviceBus->isConnected() && _appBus->isConnected());
        QVERIFY(_serviceBus->registerObject(servicePath, &_service, QDBusConnection::ExportAllSlots));
        QVERIFY(_serviceBus->registerService(serviceName));
    }

    void cleanupTestCase()
    {
        if (_daemon.state() != QProcess::NotRunning) {
            _daemon.terminate();
            _daemon.waitForFinished();
        }
    }

    void init() { _service.calls.clear(); }

    void notifyCarriesTheNotice()
    {
        DesktopNotifier notifier(*_appBus);
        notifier.show({QStringLiteral("peer_7"), QStringLiteral("Benjamin 本"), QStringLiteral("[图片]")});
        QTRY_COMPARE(_service.calls.size(), 1);
        const FakeNotificationService::Call &call = _service.calls.first();
        QCOMPARE(call.appName, QStringLiteral("Parlo"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.icon, QStringLiteral("chat.parlo.Parlo"));
        QCOMPARE(call.summary, QStringLiteral("Benjamin 本"));
        QCOMPARE(call.body, QStringLiteral("[图片]"));
        QCOMPARE(call.actions.value(0), QStringLiteral("default"));
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("chat.parlo.Parlo"));
        QCOMPARE(call.timeout, -1);
    }

    void aBurstUpdatesOneNotification()
    {
        DesktopNotifier notifier(*_appBus);
        // The second comes before the service has answered the first.
        notifier.show({QStringLiteral("peer_7"), QStringLiteral("ben"), QStringLiteral("文本消息")});
        notifier.show({QStringLiteral("peer_7"), QStringLiteral("ben"), QStringLiteral("[文件]")});
        notifier.show({QStringLiteral("peer_8"), QStringLiteral("cleo"), QStringLiteral("文本消息")});
        QTRY_COMPARE(_service.calls.size(), 3);
        const auto of = [this](const QString &summary) {
            QList<FakeNotificationService::Call> found;
            for (const auto &call : _service.calls)
                if (call.summary == summary)
                    found << call;
            return found;
        };
        const auto ben = of(QStringLiteral("ben"));
        QCOMPARE(ben.size(), 2);
        QCOMPARE(ben[0].replacesId, 0u);
        QCOMPARE(ben[1].replacesId, ben[0].id);
        QCOMPARE(ben[1].body, QStringLiteral("[文件]"));
        QCOMPARE(of(QStringLiteral("cleo")).value(0).replacesId, 0u);

        // Once closed, the next one is new.
        ClosedSignals closed;
        QVERIFY(_appBus->connect(serviceName, servicePath, serviceName, QStringLiteral("NotificationClosed"),
                                 &closed, SLOT(onClosed(uint, uint))));
        _emit(QStringLiteral("NotificationClosed"), {ben[0].id, 2u});
        QTRY_COMPARE(closed.count, 1);
        // The notifier's delivery was posted with the one above.
        QCoreApplication::processEvents();
        notifier.show({QStringLiteral("peer_7"), QStringLiteral("ben"), QStringLiteral("文本消息")});
        QTRY_COMPARE(_service.calls.size(), 4);
        QCOMPARE(_service.calls.last().replacesId, 0u);
    }

    void clickingOpensTheConversation()
    {
        ServerProcess server{{QStringLiteral("i-ann"), QStringLiteral("i-ben")}};
        QVERIFY2(server.start(), qPrintable(server.error()));
        SignedInClient ann(server.baseUrl(), std::nullopt, true);
        ann.registerAccount(QStringLiteral("ann"), QStringLiteral("i-ann"));
        SignedInClient ben(server.baseUrl());
        ben.registerAccount(QStringLiteral("ben"), QStringLiteral("i-ben"));
        await(ann.messaging().addFriend(QStringLiteral("ben")));
        await(ann.state.refresh());
        // Once a first message has come through, Ann's connection is up.
        QSignalSpy events(&ann.state.realtime(), &RealtimeLink::eventReceived);
        await(ben.messaging().sendText(ann.id(), QStringLiteral("hello"), ann.publicKey(), std::nullopt,
                                       std::nullopt));
        QTRY_VERIFY(!events.isEmpty());

        DesktopNotifier notifier(*_appBus);
        int raised = 0;
        MessageNotices notices(ann.state, notifier, {[] { return true; }, [&raised] { ++raised; }});
        HomeScreenState home;
        home.setAppState(&ann.state);
        home.setWidth(HomeScreenState::wideFrom);

        await(ben.messaging().sendText(ann.id(), QStringLiteral("dinner?"), ann.publicKey(), std::nullopt,
                                       std::nullopt));
        QTRY_COMPARE(_service.calls.size(), 1);
        QCOMPARE(_service.calls.first().summary, QStringLiteral("ben"));
        QCOMPARE(_service.calls.first().body, QStringLiteral("文本消息"));

        _emit(QStringLiteral("ActionInvoked"), {_service.calls.first().id, QStringLiteral("default")});
        QTRY_COMPARE(home.selection().peerId, std::optional(ben.id()));
        QCOMPARE(raised, 1);
    }
};

QTEST_MAIN(DesktopNotifierTest)
#include "tst_desktop_notifier.moc"
