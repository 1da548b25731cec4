// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/storage_location.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace parlo {

// The identity key first seen for a friend, and whether the user compared its
// safety number with the friend's.
struct KeyPin {
    QString publicKey; // Base64, as the server presents it
    bool verified = false;
    // The keys pinned before this one, newest first: earlier messages were sealed with them.
    QStringList formerKeys;
    bool operator==(const KeyPin &) const = default;
};

// The key pins of one account on this installation, in the account's own preferences
// file, so that they outlive restarts and sign-outs and only this computer writes them.
// Failures raise StorageError.
class KeyPins {
public:
    KeyPins(const StorageLocation &location, qint64 accountId);

    std::optional<KeyPin> pin(qint64 peerId) const;
    void setPin(qint64 peerId, const KeyPin &pin);

private:
    QString _folder;
};

} // namespace parlo
