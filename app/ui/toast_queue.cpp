// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toast_queue.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace parlo {

ToastQueue::ToastQueue(QObject *parent) : QObject(parent)
{
    // Single-shot, and started again once for each phase of a toast.
    _timer.setSingleShot(true);
    // A coarse timer may fire early; a toast must never leave before its time.
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &ToastQueue::_onTimer);
}

ToastQueue *ToastQueue::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    // Only direct children are searched. The new queue is parented to the window, so later calls
    // find it and it is deleted with the window.
    auto *queue = window->findChild<ToastQueue *>(QString(), Qt::FindDirectChildrenOnly);
    return queue ? queue : new ToastQueue(window);
}

ToastAttached *ToastQueue::qmlAttachedProperties(QObject *object)
{
    // Each attached object is parented to the object it is attached to and dies with it.
    return new ToastAttached(object);
}

void ToastQueue::setDuration(int ms)
{
    if (_duration == ms)
        return;
    _duration = ms;
    emit durationChanged();
}

void ToastQueue::setBottomClearance(qreal height)
{
    if (qFuzzyCompare(_bottomClearance, height))
        return;
    _bottomClearance = height;
    emit bottomClearanceChanged();
}

void ToastQueue::show(const QString &message)
{
    // While a toast shows or leaves, new messages wait in arrival order; none replaces the one on
    // screen.
    if (_phase == Phase::Idle)
        _present(message);
    else
        _pending.enqueue(message);
}

void ToastQueue::_present(const QString &message)
{
    _phase = Phase::Showing;
    // The same text twice emits no textChanged, but showingChanged still fires so that the view
    // shows it again.
    if (_text != message) {
        _text = message;
        emit textChanged();
    }
    _showing = true;
    emit showingChanged();
    _timer.start(_duration);
}

void ToastQueue::_onTimer()
{
    // Each toast takes two timer runs: after `_duration` it stops showing and `leaveDuration` runs
    // for the fade-out, then the next pending message is presented. With two messages sent at
    // once, the second appears after 4000 + 200 ms.
    if (_phase == Phase::Showing) {
        _phase = Phase::Leaving;
        _showing = false;
        emit showingChanged();
        _timer.start(leaveDuration);
        return;
    }
    _phase = Phase::Idle;
    if (!_pending.isEmpty())
        _present(_pending.dequeue());
}

ToastAttached::ToastAttached(QObject *attachee) : QObject(attachee)
{
    // The nearest window or item up the object tree; an item learns its
    // window after it is created and may move to another.
    for (QObject *object = attachee; object; object = object->parent()) {
        // The first window or item found ends the walk. For an item, the window is read anew at
        // each call of queue().
        if ((_window = qobject_cast<QQuickWindow *>(object)))
            return;
        if ((_item = qobject_cast<QQuickItem *>(object))) {
            // Announcing queueChanged makes bindings fetch the queue of the item's new window.
            connect(_item, &QQuickItem::windowChanged, this, &ToastAttached::queueChanged);
            return;
        }
    }
}

ToastQueue *ToastAttached::queue() const
{
    // With no window, `of` returns null and show() drops the message. Otherwise the window's queue
    // is created on first use.
    return ToastQueue::of(_item ? _item->window() : _window.data());
}

void ToastAttached::show(const QString &message) const
{
    if (ToastQueue *target = queue())
        target->show(message);
}

} // namespace parlo
