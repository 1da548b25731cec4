// SPDX-License-Identifier: GPL-3.0-or-later
// The reference window for the UI figures: a plain Qt Quick Controls window with a
// few controls, started the way parlo_app starts its own. Prints "frame" once its
// first frame is on screen, then its resident size, and quits.

#include "window_probe.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <memory>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlEngine engine;
    QQmlComponent root(&engine);
    root.setData(R"(
import QtQuick
import QtQuick.Controls.Basic
ApplicationWindow {
    width: 1280; height: 720
    Column {
        anchors.centerIn: parent
        spacing: 12
        Label { text: "Parlo" }
        TextField { placeholderText: "用户名" }
        Button { text: "登录" }
    }
}
)",
                 QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/bare.qml")));
    std::unique_ptr<QObject> object(root.create());
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window)
        return 1;
    parlo::bench::reportFirstFrame(window);
    window->show();
    return application.exec();
}
