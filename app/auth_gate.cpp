// SPDX-License-Identifier: GPL-3.0-or-later
#include "auth_gate.h"

#include "app_state_provider.h"
#include "state/app_state.h"
#include "ui/first_frame.h"

namespace parlo {

void AuthGateState::setView(QQuickItem *view)
{
    if (_view == view)
        return;
    _view = view;
    emit viewChanged();
    // The flag makes the restore run at most once, even when the view is later replaced or cleared
    // and set again.
    if (_view && !_restoreScheduled) {
        _restoreScheduled = true;
        afterFirstFrame(_view, this, [this] { _restore(); });
    }
}

void AuthGateState::setProvider(AppStateProvider *provider)
{
    if (_provider == provider)
        return;
    _provider = provider;
    emit providerChanged();
}

QCoro::Task<> AuthGateState::_restore()
{
    // Each await can outlive the gate; members are only touched after checking this pointer.
    QPointer<AuthGateState> self(this);
    // Without a provider, nothing is read and restoring stays true.
    if (!_provider)
        co_return;
    AppState *state = _provider->state();
    try {
        co_await state->loadSettings();
        if (!self)
            co_return;
        co_await state->restoreSession();
    } catch (...) {
        // Nothing to show: without settings or a session the gate offers sign-in.
    }
    if (!self)
        co_return;
    // This is reached whether the two steps succeeded or threw, so restoring becomes false either
    // way.
    _restoring = false;
    emit restoringChanged();
}

} // namespace parlo
