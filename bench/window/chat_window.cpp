// SPDX-License-Identifier: GPL-3.0-or-later
#include "chat_window.h"

#include "screens/chat/chat_view_state.h"
#include "state/app_state.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace parlo::bench {

// Checks done once before any wait and again after each batch of events; the limit is only looked
// at between batches, so a call can run past limitMs by one wait.
bool waitUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    // Sleeps between events: a loop that polls would take a core from the work it waits for.
    // The tick only wakes it to see the limit.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Asks for a frame with update and blocks in a local loop until the next frameSwapped; there is no
// time limit, so a window that never draws keeps it waiting.
void waitForFrame(QQuickWindow *window)
{
    QEventLoop loop;
    // Connected before update, so a swap that follows at once is not missed.
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

AppState *restoredState(QQmlEngine &engine, std::unique_ptr<QObject> &holder)
{
    // The state the views reach, taken as they take it.
    QQmlComponent probe(&engine);
    probe.setData(
        "import QtQml\nimport Parlo\nQtObject { readonly property var state: AppStateProvider.state }\n",
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/state.qml")));
    holder.reset(probe.create());
    // Null when the component failed to create or its property holds no AppState.
    AppState *state = holder ? holder->property("state").value<AppState *>() : nullptr;
    if (!state)
        return nullptr;
    // Settings are loaded and waited for before the session is restored.
    QCoro::waitFor(state->loadSettings());
    return QCoro::waitFor(state->restoreSession()) ? state : nullptr;
}

OpenedChat openChatView(QQmlEngine &engine, QQuickWindow &window, qint64 peerId, const QString &peerKey)
{
    QQmlComponent chatView(&engine);
    chatView.setData(
        "import Parlo\nChatView { anchors.fill: parent }\n",
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/chat.qml")));
    const QVariantMap inputs{{QStringLiteral("peerId"), double(peerId)},
                             {QStringLiteral("peerName"), QStringLiteral("friend")},
                             {QStringLiteral("peerPublicKey"), peerKey}};
    OpenedChat opened;
    opened.view.reset(chatView.createWithInitialProperties(inputs));
    auto *item = qobject_cast<QQuickItem *>(opened.view.get());
    // On a failed creation, or a root that is not an item, returns an empty OpenedChat whose state
    // callers must check for null.
    if (!item)
        return {};
    // Parenting to the content item puts the view into the window's scene so it is drawn, while
    // opened.view still owns it.
    item->setParentItem(window.contentItem());
    opened.state = opened.view->property("chatState").value<ChatViewState *>();
    return opened;
}

} // namespace parlo::bench
