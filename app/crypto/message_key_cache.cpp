// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/message_key_cache.h"

#include "crypto/primitives.h"

namespace parlo {
namespace {
// Far more peers than anyone chats with; keys for a flood of strangers cannot pile up.
constexpr qsizetype maxEntries = 1024;
} // namespace

std::optional<QByteArray> MessageKeyCache::find(const QByteArray &ownPrivateKey,
                                                const QByteArray &peerPublicKey) const
{
    if (ownPrivateKey != _ownPrivateKey)
        return std::nullopt;
    const auto found = _keys.constFind(peerPublicKey);
    if (found == _keys.cend())
        return std::nullopt;
    return *found;
}

void MessageKeyCache::insert(const QByteArray &ownPrivateKey, const QByteArray &peerPublicKey,
                             const QByteArray &messageKey)
{
    if (ownPrivateKey != _ownPrivateKey || _keys.size() >= maxEntries) {
        clear();
        _ownPrivateKey = ownPrivateKey;
    }
    _keys.insert(peerPublicKey, messageKey);
}

void MessageKeyCache::clear()
{
    for (QByteArray &key : _keys)
        crypto::wipe(key);
    _keys.clear();
    crypto::wipe(_ownPrivateKey);
}

} // namespace parlo
