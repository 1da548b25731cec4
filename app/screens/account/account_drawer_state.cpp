// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/account/account_drawer_state.h"

#include "state/app_state.h"
#include "state/follow_app_state.h"
#include "utils/errors.h"

#include <QCoreApplication>

namespace parlo {
void AccountDrawerState::setAppState(AppState *state)
{
    // The two signals are sent only when followAppState returns true; it is given changed so that
    // it can pass on the state's own updates.
    if (!followAppState(_appState, state, this, &AccountDrawerState::changed))
        return;
    emit appStateChanged();
    emit changed();
}

QString AccountDrawerState::username() const
{
    // With no state or no session, the username is empty.
    return _appState && _appState->session() ? _appState->session()->username : QString();
}

QString AccountDrawerState::deviceLine() const
{
    const std::optional<QString> name = _appState ? _appState->deviceName() : std::nullopt;
    // The device name is shown when set; otherwise a translated note replaces it.
    return name ? *name : QCoreApplication::translate("AccountDrawerState", "未设置本机名称");
}

void AccountDrawerState::claimInviteCode()
{
    // A claim already running, or a missing AppState, makes the call do nothing.
    if (_appState && !_claiming)
        _claimInviteCode();
}

QCoro::Task<> AccountDrawerState::_claimInviteCode()
{
    // The QPointer becomes null if this object is destroyed while the coroutine waits, so members
    // are touched after an await only when it is still set.
    const QPointer<AccountDrawerState> self(this);
    // The flag is set before the first await, so a second click during the request finds _claiming
    // true.
    _setClaiming(true);
    QStringList codes;
    try {
        codes = co_await _appState->claimInviteCode();
    } catch (const std::exception &e) {
        // If the drawer state is gone, there is nothing to reset or report.
        if (!self)
            co_return;
        _setClaiming(false);
        emit toast(friendlyError(e));
        co_return;
    }
    if (!self)
        co_return;
    _setClaiming(false);
    // An empty list from the server shows nothing and raises no error.
    if (!codes.isEmpty())
        emit inviteCodesClaimed(codes);
}

void AccountDrawerState::_setClaiming(bool claiming)
{
    _claiming = claiming;
    // claimingChanged is emitted on every call, even when the value stays the same.
    emit claimingChanged();
}

void AccountDrawerState::logout()
{
    if (_appState)
        _logout();
}

QCoro::Task<> AccountDrawerState::_logout()
{
    // The guard lets a failure be reported only if this object still exists once logout has been
    // awaited.
    const QPointer<AccountDrawerState> self(this);
    try {
        // On success nothing more happens here; the screen change follows from AppState.
        co_await _appState->logout();
    } catch (const std::exception &e) {
        // The stored session could not be cleared: still signed in, so say why.
        if (self)
            emit toast(friendlyError(e));
    }
}

} // namespace parlo
