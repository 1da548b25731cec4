#include "app_state_provider.h"
#include "coro_test.h"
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
    explicit GateWindow(const QString &folder)
    {
        AppStateProvider::setFactory([folder] {
            return std::make_unique<AppState>(StorageLocation{folder, false},
                                              AppStateOptions{.lan = std::nullopt});
        });
        engine.addImportPath(parlo::test::binDir() + QStringLiteral("/data"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Parlo\nWindow { width: 400; height: 300; AuthGate { "
                          "anchors.fill: parent } }",
                          QUrl::fromLocalFile(QStringLiteral("gate.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning() << component.errorString();
    }
    QQuickItem *find(const char *name) const { return window->findChild<QQuickItem *>(name); }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

class TestAuthGate : public QObject {
    Q_OBJECT

private slots:
    void showsSplashThenSignInWithoutStoredSession()
    {
        QTemporaryDir folder;
        GateWindow gate(folder.path());
        QVERIFY(gate.window);
        QVERIFY(gate.find("splash"));
        QVERIFY(!gate.find("loginScreen"));

        gate.window->show();
        QTRY_VERIFY(gate.find("loginScreen"));
        QVERIFY(!gate.find("splash"));
        // The first run leaves a device id and name behind, with nobody signed in.
        auto *state =
            gate.engine.singletonInstance<AppStateProvider *>(qmlTypeId("Parlo", 1, 0, "AppStateProvider"));
        QVERIFY(state);
        QCOMPARE(state->state()->deviceId()->size(), 32);
        QVERIFY(state->state()->deviceName().has_value());
    }

    void showsHomeWithStoredSession()
    {
        QTemporaryDir folder;
        SessionStore store(StorageLocation{folder.path(), false});
        parlo::test::await(store.save(SessionData{QStringLiteral("t0k3n"), 7, QStringLiteral("ann"),
                                                  KeyPairData{QByteArray(32, 'p'), QByteArray(32, 'q')}}));
        GateWindow gate(folder.path());
        QVERIFY(gate.window);
        gate.window->show();
        QTRY_VERIFY(gate.find("homePlaceholder"));
    }
};

QTEST_MAIN(TestAuthGate)
#include "test_auth_gate.moc"
