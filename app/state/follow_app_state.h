// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/app_state.h"

#include <QPointer>

namespace parlo {

// Points a view state's `held` AppState at `state` and calls `onChange` on `owner`
// whenever that state announces a change. False when `held` already was `state`.
template <typename Owner, typename OnChange>
bool followAppState(QPointer<AppState> &held, AppState *state, Owner *owner, OnChange onChange)
{
    if (held == state)
        return false;
    if (held)
        QObject::disconnect(held, nullptr, owner, nullptr);
    held = state;
    if (held)
        QObject::connect(held, &AppState::changed, owner, onChange);
    return true;
}

} // namespace parlo
