// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/first_frame.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace parlo {

void afterFirstFrame(QQuickItem *item, QObject *context, std::function<void()> action)
{
    // The item already has a window, so this waits for its next swapped frame; the single-shot
    // connection fires once and goes with context.
    if (QQuickWindow *window = item->window()) {
        // Queued: frameSwapped may come from the render thread.
        QObject::connect(window, &QQuickWindow::frameSwapped, context, std::move(action),
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    // Otherwise this waits once for a window change and then calls itself, so a change that leaves
    // the item without a window sets up the wait again.
    QObject::connect(
        item, &QQuickItem::windowChanged, context,
        [item, context, action = std::move(action)] { afterFirstFrame(item, context, action); },
        Qt::SingleShotConnection);
}

} // namespace parlo
