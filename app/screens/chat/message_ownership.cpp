// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/message_ownership.h"

namespace parlo {

bool MessageOwnership::isMine(const Message &message) const
{
    // With otherDeviceId set, a message is mine only when both device ids are present and equal;
    // an absent id never matches.
    if (otherDeviceId)
        return message.senderDeviceId && myDeviceId && *message.senderDeviceId == *myDeviceId;
    return userId && message.senderId == *userId;
}

} // namespace parlo
