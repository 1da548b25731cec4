// SPDX-License-Identifier: GPL-3.0-or-later
// parlo_app: prepares the process, loads the root `ParloApp` of the module "Parlo"
// from data/ beside the executable and runs the event loop until the window closes.

#include "launch.h"
#include "platform_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

using namespace parlo::runner;

int main(int argc, char **argv)
{
    prepareProcess();
    const QStringList arguments = commandLineArguments(argc, argv);

    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Parlo"));
    application.setOrganizationName(QStringLiteral("Parlo"));
    // Desktops match the window to its menu entry and icon by this name (WM_CLASS is "Parlo").
    application.setDesktopFileName(QStringLiteral("chat.parlo.Parlo"));

    QQmlEngine engine;
    QObject::connect(&engine, &QQmlEngine::quit, &application, &QCoreApplication::quit);
    engine.addImportPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));

    QQmlComponent root(&engine);
    // A local URL keeps loading synchronous.
    root.setData("import Parlo\nParloApp {}\n",
                 QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/root.qml")));
    std::unique_ptr<QObject> object(
        root.isReady() ? root.createWithInitialProperties({{QStringLiteral("arguments"), arguments}})
                       : nullptr);
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        std::fprintf(stderr, "parlo_app: cannot create the application window: %s\n",
                     qPrintable(root.errorString().simplified()));
        return 1;
    }

    window->setTitle(QStringLiteral("Parlo"));
    window->setGeometry(QRect(windowOrigin, windowSize));
    adaptWindow(window);
    revealAfterFirstFrame(window);
    return application.exec();
}
