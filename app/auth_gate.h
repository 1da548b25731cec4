// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppStateProvider;

// The session gate: shows the splash while the stored settings and session are
// read, which starts once the gate's first frame is on screen.
class AuthGateState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
    // The gate's view; its first frame starts the restore step.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(parlo::AppStateProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)

public:
    using QObject::QObject;

    bool restoring() const { return _restoring; }
    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);
    AppStateProvider *provider() const { return _provider; }
    void setProvider(AppStateProvider *provider);

signals:
    void restoringChanged();
    void viewChanged();
    void providerChanged();

private:
    QCoro::Task<> _restore();

    bool _restoring = true;
    bool _restoreScheduled = false;
    QPointer<QQuickItem> _view;
    QPointer<AppStateProvider> _provider;
};

} // namespace parlo
