// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/click_gate.h"

#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <optional>

namespace parlo {

// One per window: drops presses, with the rest of their click, while any popup
// of the window is between states, and those that follow the press which began
// a popup's change within the double-click time.
class WindowClickFilter : public QObject {
public:
    static WindowClickFilter *of(QWindow *window)
    {
        // Not a child of the window: a popup may change state while the window is
        // being destroyed, when it can take no new children.
        static QHash<QWindow *, WindowClickFilter *> filters;
        WindowClickFilter *&filter = filters[window];
        if (!filter) {
            filter = new WindowClickFilter;
            window->installEventFilter(filter);
            connect(window, &QObject::destroyed, filter, [window] { filters.take(window)->deleteLater(); });
        }
        return filter;
    }

    void hold()
    {
        ++_holds;
        _quietAfter = _lastPress;
    }
    void release() { --_holds; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return _pressed(static_cast<QMouseEvent *>(event));
        case QEvent::MouseMove:
            return _dropping != Qt::NoButton;
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!(_dropping & mouse->button()))
                return false;
            _dropping &= ~mouse->button();
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool _pressed(const QMouseEvent *mouse)
    {
        const quint64 at = mouse->timestamp();
        const bool secondClick =
            _quietAfter &&
            at - *_quietAfter < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        if (_holds > 0 || secondClick || (_dropping & mouse->button())) {
            _dropping |= mouse->button();
            return true;
        }
        if (mouse->type() == QEvent::MouseButtonPress) {
            _lastPress = at;
            _quietAfter.reset();
        }
        return false;
    }

    int _holds = 0;
    std::optional<quint64> _lastPress;
    // The press that began the latest change, while its double-click time lasts.
    std::optional<quint64> _quietAfter;
    Qt::MouseButtons _dropping;
};

ClickGate::~ClickGate()
{
    _transitionEnded();
}

void ClickGate::setPopup(QObject *popup)
{
    if (_popup == popup)
        return;
    if (_popup)
        _popup->disconnect(this);
    _transitionEnded();
    _popup = popup;
    // Popup types are not public C++; their signals are reached by name.
    if (_popup) {
        connect(_popup, SIGNAL(aboutToShow()), this, SLOT(_transitionBegan()));
        connect(_popup, SIGNAL(aboutToHide()), this, SLOT(_transitionBegan()));
        connect(_popup, SIGNAL(opened()), this, SLOT(_transitionEnded()));
        connect(_popup, SIGNAL(closed()), this, SLOT(_transitionEnded()));
    }
    emit popupChanged();
}

void ClickGate::_transitionBegan()
{
    const auto *parent = _popup ? _popup->property("parent").value<QQuickItem *>() : nullptr;
    QQuickWindow *window = parent ? parent->window() : nullptr;
    if (!window)
        return;
    WindowClickFilter *filter = WindowClickFilter::of(window);
    filter->hold();
    // Closing while still opening keeps the one hold.
    if (_held)
        _held->release();
    _held = filter;
}

void ClickGate::_transitionEnded()
{
    if (_held)
        _held->release();
    _held = nullptr;
}

} // namespace parlo
