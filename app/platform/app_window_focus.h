// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/message_notices.h"

namespace parlo {

// The application's top-level window as the message notices see it.
WindowFocus appWindowFocus();

} // namespace parlo
