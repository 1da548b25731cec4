#include "ui/first_frame.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace parlo {

void afterFirstFrame(QQuickItem *view, QObject *receiver, std::function<void()> done)
{
    if (QQuickWindow *window = view->window()) {
        // Queued: the threaded render loop announces the swap from its own thread.
        QObject::connect(window, &QQuickWindow::frameSwapped, receiver, std::move(done),
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    QObject::connect(
        view, &QQuickItem::windowChanged, receiver,
        [view, receiver, done = std::move(done)] { afterFirstFrame(view, receiver, done); },
        Qt::SingleShotConnection);
}

} // namespace parlo
