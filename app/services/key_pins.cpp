// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/key_pins.h"

#include "platform/preferences_store.h"
#include "services/account_folder.h"

namespace parlo {

namespace {

// Each peer has up to three entries, keyed by its id; peer 42's key is stored under "keyPin.42".
QString keyName(qint64 peerId)
{
    return QStringLiteral("keyPin.%1").arg(peerId);
}

QString verifiedName(qint64 peerId)
{
    return QStringLiteral("keyVerified.%1").arg(peerId);
}

QString formerName(qint64 peerId)
{
    return QStringLiteral("keyFormer.%1").arg(peerId);
}

// Base64 has no spaces.
const QChar keySeparator = QLatin1Char(' ');

} // namespace

KeyPins::KeyPins(const StorageLocation &location, qint64 accountId)
    : _folder(accountFolder(location, accountId))
{
}

std::optional<KeyPin> KeyPins::pin(qint64 peerId) const
{
    const PreferencesStore store(_folder);
    const std::optional<QString> key = store.string(keyName(peerId));
    // An empty stored key counts as no pin, the same as a missing one.
    if (!key || key->isEmpty())
        return std::nullopt;
    // Any nonzero stored integer means verified; former keys come back from one space-joined
    // string with empty parts dropped, so an absent entry gives an empty list.
    return KeyPin{
        *key, store.integer(verifiedName(peerId)).value_or(0) != 0,
        store.string(formerName(peerId)).value_or(QString()).split(keySeparator, Qt::SkipEmptyParts)};
}

void KeyPins::setPin(qint64 peerId, const KeyPin &pin)
{
    PreferencesStore store(_folder);
    store.set(keyName(peerId), pin.publicKey);
    // False and an empty list are stored by removing the entry, which pin() reads back as the same
    // values.
    if (pin.verified)
        store.set(verifiedName(peerId), qint64(1));
    else
        store.remove(verifiedName(peerId));
    if (pin.formerKeys.isEmpty())
        store.remove(formerName(peerId));
    else
        store.set(formerName(peerId), pin.formerKeys.join(keySeparator));
}

} // namespace parlo
