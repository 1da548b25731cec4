// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/session_store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// What the sign-in and registration forms share: one attempt at a time, the
// inline error line, and handing the new session to AppState.
class AuthFormState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Empty when there is nothing to show.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    using QObject::QObject;

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    bool busy() const { return _busy; }
    QString error() const { return _error; }

signals:
    void appStateChanged();
    void busyChanged();
    void errorChanged();

protected:
    // True when a new attempt may start: not busy, and every field filled.
    // Otherwise shows `emptyMessage` when a field is empty.
    bool _begin(bool filled, const QString &emptyMessage);
    // Awaits the attempt, starts its session, and turns a failure into the error line.
    QCoro::Task<> _run(QCoro::Task<SessionData> attempt);
    virtual void _succeeded() {}

private:
    void _setBusy(bool busy);
    void _setError(const QString &error);

    QPointer<AppState> _appState;
    bool _busy = false;
    QString _error;
};

} // namespace parlo
