// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/conversation.h"

#include <QString>
#include <optional>

namespace parlo {

// The conversation the home screen has open: a friend, or another device of the
// own account (then `peerId` is the own id). Nothing is open while `peerId` is absent.
struct ChatSelection {
    std::optional<qint64> peerId;
    QString title;
    QString publicKey;
    bool isSelf = false;
    std::optional<QString> deviceId;

    // Names the embedded chat view: "peer_42_", "self_7_a1"; "" while nothing is open.
    QString key() const;
    // Whether `row` is the open conversation.
    bool shows(const Conversation &row) const;
};

} // namespace parlo
