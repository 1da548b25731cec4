// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/conversation.h"
#include "models/friend.h"

#include <QList>

namespace parlo {

// Copies each friend's presence onto the conversations with that friend; when several
// friends share an id the last wins, and rows without a friend keep what the server sent.
void syncPresence(QList<Conversation> &conversations, const QList<Friend> &friends);

// The users whose avatars a list refresh fetches, in order and without repeats: friends
// with an avatar, then the peers of conversations with an avatar that are not own devices.
QList<qint64> avatarOwners(const QList<Friend> &friends, const QList<Conversation> &conversations);

} // namespace parlo
