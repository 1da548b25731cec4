// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The home screen of a signed-in user in an offscreen window of its own, as the
// gate shows it.

#include "app_state_provider.h"
#include "coro_test.h"
#include "find_item.h"
#include "screens/home/home_screen_state.h"
#include "signed_in_client.h"
#include "test_paths.h"
#include "ui/toast_queue.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

namespace parlo::test {

// The home screen of a signed-in user in a window of its own.
class HomeWindow {
    QTemporaryDir _prefs;

public:
    HomeWindow(const QUrl &server, const QString &username, int width)
    {
        // Signed in before the screen is built, as the gate shows it.
        auto prepared = std::make_shared<std::unique_ptr<AppState>>(
            std::make_unique<AppState>(StorageLocation{_prefs.path(), false},
                                       AppStateOptions{.serverBaseUrl = server, .lan = std::nullopt}));
        state = prepared->get();
        await(state->loadSettings());
        state->onAuthenticated(
            await(state->authService().login(username, testPassword), std::chrono::seconds(60)));
        AppStateProvider::setFactory([prepared] { return std::move(*prepared); });

        engine.addImportPath(binDir() + QStringLiteral("/data"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Parlo\nWindow { width: 700; height: 560; HomeScreen { "
                          "anchors.fill: parent } }",
                          QUrl::fromLocalFile(QStringLiteral("home.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window) {
            qWarning() << component.errorString();
            return;
        }
        window->setWidth(width);
        window->show();
        home = qvariant_cast<HomeScreenState *>(find("homeScreen")->property("home"));
    }

    QQuickItem *find(const QString &name) const { return findItem(window->contentItem(), name); }
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QQuickItem *inside(const QString &outer, const QString &name) const
    {
        QQuickItem *item = find(outer);
        return item ? findItem(item, name) : nullptr;
    }
    QString toast() const { return ToastQueue::of(window.get())->text(); }

    QQmlEngine engine;
    AppState *state = nullptr;
    std::unique_ptr<QQuickWindow> window;
    HomeScreenState *home = nullptr;
};

} // namespace parlo::test
