// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/message.h"

#include <QString>
#include <optional>

namespace parlo {

// Whether a message of one conversation counts as the user's own. Both sides of a
// chat between own devices carry the user's id, so there only the device tells.
struct MessageOwnership {
    std::optional<qint64> userId;         // the signed-in user
    std::optional<QString> myDeviceId;    // this installation
    std::optional<QString> otherDeviceId; // set in a chat with another own device

    bool isMine(const Message &message) const;
};

} // namespace parlo
