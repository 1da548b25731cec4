// Renders the splash and the shared controls in the light and the dark theme,
// offscreen with the software renderer, and writes one PNG per view and theme.

#include "app_state_provider.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <memory>

namespace {

struct Shot {
    const char *name;
    const char *source;
    int settleMs; // after the first frame, for animations; the splash is only there for that frame
    QPoint page;  // a point that shows the page colour (in a dialog: the dialog's own)
};

const Shot shots[] = {
    {"splash", "qrc:/shots/SplashShot.qml", 0, {1, 1}},
    {"controls", "qrc:/shots/Gallery.qml", 400, {1, 1}},
    {"dialog", "qrc:/shots/DialogShot.qml", 400, {106, 200}},
    {"login", "qrc:/shots/LoginShot.qml", 600, {1, 1}},
    {"register", "qrc:/shots/RegisterShot.qml", 600, {1, 1}},
};

struct Theme {
    const char *name;
    bool dark;
    QRgb page;
};

const Theme themes[] = {{"light", false, 0xFFFFFFFF}, {"dark", true, 0xFF212121}};

// Shows the window and runs the event loop until its first frame is on screen.
bool showFirstFrame(QQuickWindow *window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
    window->show();
    return loop.exec() == 0;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Keeps the run away from the user's own preferences and folders.
void isolate(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QStandardPaths::setTestModeEnabled(true);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    isolate(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    const QString folder = args.size() > 1 ? args.at(1) : QStringLiteral(PARLO_SCREENSHOT_DIR);
    if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "cannot create " << folder << '\n';
        return 1;
    }

    // A server that accepts and never answers keeps the forms busy for their shots.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    const QUrl silentUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    const QString preferences = home.filePath(QStringLiteral("preferences"));
    parlo::AppStateProvider::setFactory([silentUrl, preferences] {
        return std::make_unique<parlo::AppState>(
            parlo::StorageLocation{preferences, false},
            parlo::AppStateOptions{.serverBaseUrl = silentUrl, .lan = std::nullopt});
    });

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(PARLO_IMPORT_DIR));
    int failures = 0;
    for (const Theme &theme : themes) {
        for (const Shot &shot : shots) {
            QQmlComponent component(&engine, QUrl(QString::fromLatin1(shot.source)));
            std::unique_ptr<QObject> root(component.createWithInitialProperties({{"dark", theme.dark}}));
            auto *window = qobject_cast<QQuickWindow *>(root.get());
            if (!window) {
                QTextStream(stderr) << shot.source << ": " << component.errorString() << '\n';
                return 1;
            }
            if (!showFirstFrame(window)) {
                QTextStream(stderr) << shot.source << ": no frame drawn\n";
                return 1;
            }
            if (shot.settleMs > 0)
                settle(shot.settleMs);
            const QImage image = window->grabWindow();
            const QString path =
                QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(shot.name, theme.name));
            if (!image.save(path)) {
                QTextStream(stderr) << "cannot write " << path << '\n';
                return 1;
            }
            const QRgb page = image.pixel(shot.page);
            if (page != theme.page) {
                QTextStream(stderr) << path << ": page colour #" << QString::number(page, 16)
                                    << ", expected #" << QString::number(theme.page, 16) << '\n';
                ++failures;
            }
            QTextStream(stdout) << path << '\n';
        }
    }
    return failures == 0 ? 0 : 1;
}
