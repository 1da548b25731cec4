// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace parlo {
class AppState;
class ChatViewState;
} // namespace parlo

namespace parlo::bench {

// Runs the event loop until `done` holds; false after `limitMs`.
bool waitUntil(const std::function<bool()> &done, int limitMs = 120000);
void waitForFrame(QQuickWindow *window);

// The AppState the views of `engine` reach, signed in from its stored session; null when
// there is none. `holder` keeps it reachable.
AppState *restoredState(QQmlEngine &engine, std::unique_ptr<QObject> &holder);

// A chat view with the peer made in `window`, as the home screen makes one.
struct OpenedChat {
    std::unique_ptr<QObject> view;
    ChatViewState *state = nullptr;
};
OpenedChat openChatView(QQmlEngine &engine, QQuickWindow &window, qint64 peerId, const QString &peerKey);

} // namespace parlo::bench
