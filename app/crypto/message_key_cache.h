// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <optional>

namespace parlo {

// Message keys already derived, per peer public key, for one own private key at a
// time: a history of one peer then costs one key agreement instead of one per message.
class MessageKeyCache {
public:
    MessageKeyCache() = default;
    MessageKeyCache(const MessageKeyCache &) = delete;
    MessageKeyCache &operator=(const MessageKeyCache &) = delete;
    ~MessageKeyCache() { clear(); }

    std::optional<QByteArray> find(const QByteArray &ownPrivateKey, const QByteArray &peerPublicKey) const;
    // A different own private key (another account signed in) replaces all earlier keys.
    void insert(const QByteArray &ownPrivateKey, const QByteArray &peerPublicKey,
                const QByteArray &messageKey);
    // Wipes every remembered key.
    void clear();

private:
    // Shares the caller's buffer, so that no further copy of the private key exists.
    QByteArray _ownPrivateKey;
    QHash<QByteArray, QByteArray> _keys;
};

} // namespace parlo
