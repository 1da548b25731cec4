// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_state_provider.h"
#include "coro_test.h"
#include "qml_warnings.h"
#include "server_process.h"
#include "services/auth_service.h"
#include "services/session_store.h"
#include "test_paths.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;

// The gate inside a window of its own, over a preferences folder of the test.
class GateWindow {
public:
    // The factory is installed before the QML loads, so the state the gate reads is created over
    // this server and the test's own folder, with LAN off.
    GateWindow(const QUrl &server, const QString &folder)
    {
        AppStateProvider::setFactory([server, folder] {
            return std::make_unique<AppState>(StorageLocation{folder, false},
                                              AppStateOptions{.serverBaseUrl = server, .lan = std::nullopt});
        });
        engine.addImportPath(parlo::test::binDir() + QStringLiteral("/data"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Parlo\nWindow { width: 400; height: 300; AuthGate { "
                          "anchors.fill: parent } }",
                          QUrl::fromLocalFile(QStringLiteral("gate.qml")));
        // A null window is logged with the compile errors; the tests then fail on
        // QVERIFY(gate.window).
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning() << component.errorString();
    }
    // Searches the window's whole QObject tree by object name; null means the screen is not there.
    QQuickItem *find(const char *name) const { return window->findChild<QQuickItem *>(name); }
    AppState *state()
    {
        // The state comes from the engine's own AppStateProvider singleton, the same instance the
        // QML gate uses.
        return engine.singletonInstance<AppStateProvider *>(qmlTypeId("Parlo", 1, 0, "AppStateProvider"))
            ->state();
    }

    // Declared before the window, so the window is destroyed first, while the engine that created
    // it still exists.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

class TestAuthGate : public QObject {
    Q_OBJECT

    parlo::test::ServerProcess server{{QStringLiteral("gate-invite")}};

private slots:
    void init() { failOnQmlWarnings(); }

    // One server, started once, serves every test; a failed start fails with the server's own
    // error text.
    void initTestCase() { QVERIFY2(server.start(), qPrintable(server.error())); }

    void showsSplashThenSignInWithoutStoredSession()
    {
        QTemporaryDir folder;
        GateWindow gate(server.baseUrl(), folder.path());
        QVERIFY(gate.window);
        // Before the window is shown only the splash exists.
        QVERIFY(gate.find("splash"));
        QVERIFY(!gate.find("loginScreen"));

        gate.window->show();
        QTRY_VERIFY(gate.find("loginScreen"));
        QVERIFY(!gate.find("splash"));
        // The first run leaves a device id and name behind, with nobody signed in.
        QCOMPARE(gate.state()->deviceId()->size(), 32);
        QVERIFY(gate.state()->deviceName().has_value());
    }

    void showsHomeWithStoredSession()
    {
        QTemporaryDir folder;
        ApiClient api(server.baseUrl());
        CryptoService crypto;
        AuthService auth(api, crypto, SessionStore(StorageLocation{folder.path(), false}));
        // The registration stores its session in the folder the gate will read; up to 60 seconds
        // are allowed for the server.
        parlo::test::await(auth.registerAccount(QStringLiteral("ann"), QStringLiteral("secret"),
                                                QStringLiteral("gate-invite")),
                           std::chrono::seconds(60));
        GateWindow gate(server.baseUrl(), folder.path());
        QVERIFY(gate.window);
        gate.window->show();
        QTRY_VERIFY(gate.find("homeScreen"));
        // The refresh on entry is accepted, and the home screen stays.
        QTRY_VERIFY(server.log().contains("GET /api/conversations 200"));
        QTRY_VERIFY(!gate.state()->loading());
        QVERIFY(gate.find("homeScreen"));
        QVERIFY(!gate.find("loginScreen"));
    }
};

QTEST_MAIN(TestAuthGate)
#include "test_auth_gate.moc"
