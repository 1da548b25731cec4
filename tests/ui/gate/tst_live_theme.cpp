// SPDX-License-Identifier: GPL-3.0-or-later
// The application's window against the desktop's settings portal running as a
// process of its own on a private session bus: its first frame already has the
// desktop's theme, and a switch while it runs is followed.

#include "app_state_provider.h"
#include "qml_warnings.h"
#include "test_paths.h"
#include "theme.h"

#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;

class TestLiveTheme : public QObject {
    Q_OBJECT

    QTemporaryDir _folder;
    QProcess _bus;
    QProcess _portal;
    QString _schemeFile;

    void _prefer(int scheme)
    {
        QFile file(_schemeFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::number(scheme));
    }

private slots:
    void init() { failOnQmlWarnings(); }

    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("needs dbus-daemon (scripts/setup installs it)");
        // The portal runs under the system's Python, which has the D-Bus bindings.
        const QString python = QStringLiteral("/usr/bin/python3");
        if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0)
            QSKIP("needs python3-dbus and python3-gi (scripts/setup installs them)");

        _bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
        QVERIFY(_bus.waitForReadyRead(5000));
        const QByteArray address = _bus.readLine().trimmed();
        // Before anything in this process opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        _schemeFile = _folder.filePath(QStringLiteral("color-scheme"));
        _prefer(1);
        _portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _portal.start(python, {qEnvironmentVariable("PARLO_PORTAL_TOOL"), _schemeFile});
        QTRY_VERIFY_WITH_TIMEOUT(_portal.canReadLine(), 10000);
        QCOMPARE(_portal.readLine().trimmed(), QByteArray("portal ready"));

        AppStateProvider::setFactory([folder = _folder.path()] {
            return std::make_unique<AppState>(
                StorageLocation{folder, false},
                AppStateOptions{.serverBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9")),
                                .lan = std::nullopt});
        });
    }

    void cleanupTestCase()
    {
        for (QProcess *process : {&_portal, &_bus}) {
            process->kill();
            process->waitForFinished();
        }
    }

    void windowFollowsTheDesktop()
    {
        QQmlEngine engine;
        engine.addImportPath(test::binDir() + QStringLiteral("/data"));
        QQmlComponent component(&engine);
        component.setData("import Parlo\nParloApp {}\n", QUrl::fromLocalFile(QStringLiteral("root.qml")));
        std::unique_ptr<QObject> root(component.create());
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        const QColor dark = AppTheme::dark().scheme.surface;
        const QColor light = AppTheme::light().scheme.surface;

        // Dark before anything is drawn: no light splash that then fades.
        QCOMPARE(window->color(), dark);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // The portal announces each switch once its file changed (it looks twice a second).
        _prefer(2);
        QTRY_COMPARE_WITH_TIMEOUT(window->color(), light, 10000);
        _prefer(1);
        QTRY_COMPARE_WITH_TIMEOUT(window->color(), dark, 10000);
    }
};

QTEST_MAIN(TestLiveTheme)
#include "tst_live_theme.moc"
