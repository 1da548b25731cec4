// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/auth_form_state.h"

#include "state/app_state.h"
#include "utils/errors.h"

namespace parlo {

void AuthFormState::setAppState(AppState *state)
{
    if (_appState == state)
        return;
    _appState = state;
    emit appStateChanged();
}

bool AuthFormState::_begin(bool filled, const QString &emptyMessage)
{
    // A click while an attempt runs, or before AppState is set, does nothing and shows no error.
    if (_busy || !_appState)
        return false;
    if (!filled) {
        _setError(emptyMessage);
        return false;
    }
    _setBusy(true);
    // The previous error and the expired-session notice are both cleared before the new attempt
    // starts.
    _setError(QString());
    _appState->clearSessionExpired();
    return true;
}

QCoro::Task<> AuthFormState::_run(QCoro::Task<SessionData> attempt)
{
    const QPointer<AuthFormState> self(this);
    // The form and AppState are guarded separately: either may be destroyed while the attempt is
    // awaited.
    const QPointer<AppState> state(_appState);
    try {
        SessionData session = co_await std::move(attempt);
        // The session is stored by now: it starts even when the form has gone.
        if (state)
            state->onAuthenticated(std::move(session));
        if (self)
            _succeeded();
    } catch (const std::exception &failure) {
        // A failure only changes the error line; the session-expired notice stays cleared.
        if (self)
            _setError(friendlyError(failure));
    }
    // Busy goes off after success and after failure alike, so the form can try again.
    if (self)
        _setBusy(false);
}

void AuthFormState::_setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    emit busyChanged();
}

void AuthFormState::_setError(const QString &error)
{
    if (_error == error)
        return;
    _error = error;
    emit errorChanged();
}

} // namespace parlo
