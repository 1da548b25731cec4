// The app as parlo_app starts it — the root `ParloApp` of the module "Parlo" loaded
// from data/ beside the executable — with its state kept in a profile folder of the
// bench's choosing and pointed at the bench's server.
//
//   parlo-bench-app startup                 signed out; reports its first frame and quits
//   parlo-bench-app MODE --server URL --profile DIR ...   see the modes below

#include "app_state_provider.h"
#include "launch.h"
#include "window_probe.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

using namespace parlo;

std::unique_ptr<QObject> createRoot(QQmlEngine &engine)
{
    engine.addImportPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    QQmlComponent root(&engine);
    root.setData("import Parlo\nParloApp {}\n",
                 QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/root.qml")));
    std::unique_ptr<QObject> object(root.isReady() ? root.create() : nullptr);
    if (!object)
        std::fprintf(stderr, "parlo-bench-app: %s\n", qPrintable(root.errorString().simplified()));
    return object;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Parlo"));
    application.setOrganizationName(QStringLiteral("Parlo"));

    QCommandLineParser parser;
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("server URL"),
                                    QStringLiteral("url"));
    const QCommandLineOption profile(QStringLiteral("profile"), QStringLiteral("profile folder"),
                                     QStringLiteral("dir"));
    parser.addOptions({server, profile});
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("startup"));
    parser.process(application);
    const QString mode = parser.positionalArguments().value(0);

    QTemporaryDir scratch;
    const QString profileDir = parser.isSet(profile) ? parser.value(profile) : scratch.path();
    AppStateOptions options{.lan = std::nullopt};
    if (parser.isSet(server))
        options.serverBaseUrl = QUrl(parser.value(server));
    AppStateProvider::setFactory([profileDir, options] {
        return std::make_unique<AppState>(StorageLocation{profileDir, false}, options);
    });

    QQmlEngine engine;
    std::unique_ptr<QObject> object = createRoot(engine);
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window)
        return 1;
    window->setGeometry(QRect(runner::windowOrigin, runner::windowSize));
    if (mode == QLatin1String("startup")) {
        bench::reportFirstFrame(window);
    } else {
        std::fprintf(stderr, "parlo-bench-app: unknown mode\n");
        return 2;
    }
    runner::revealAfterFirstFrame(window);
    return application.exec();
}
