// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class WindowClickFilter;

// Keeps a popup (dialog, drawer) from taking clicks meant for something else.
// While it opens or closes its window takes no clicks, and neither does the
// second click of a double-click whose first click opened or closed it: that
// click would land on what the first one brought up, or pick a closing row twice.
// Declare one inside the popup: `ClickGate { popup: dialog }`.
class ClickGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *popup READ popup WRITE setPopup NOTIFY popupChanged)

public:
    using QObject::QObject;
    ~ClickGate() override;

    QObject *popup() const { return _popup; }
    void setPopup(QObject *popup);

signals:
    void popupChanged();

private slots:
    void _transitionBegan();
    void _transitionEnded();

private:
    QPointer<QObject> _popup;
    // The window held while the popup is between states.
    QPointer<WindowClickFilter> _held;
};

} // namespace parlo
