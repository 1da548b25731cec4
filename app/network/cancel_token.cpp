// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/cancel_token.h"

namespace parlo {

void CancelToken::cancel()
{
    // Repeat calls return here, so `cancelled` is emitted at most once.
    if (_cancelled)
        return;
    _cancelled = true;
    emit cancelled();
}

} // namespace parlo
