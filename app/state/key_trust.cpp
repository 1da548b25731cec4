// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/key_trust.h"

#include "platform/storage_error.h"

namespace parlo {
namespace {

// The pin's key and those before it, newest first, but `except`.
QStringList pinnedKeysBut(const KeyPin &pin, const QString &except)
{
    // Example: a pin with key B and earlier keys [A, B], with `except` B, gives [A]. Empty entries
    // are dropped, so the default pin that `_pins.value` returns for an unpinned peer gives an
    // empty list.
    QStringList keys = QStringList{pin.publicKey} + pin.formerKeys;
    keys.removeAll(except);
    keys.removeAll(QString());
    keys.removeDuplicates();
    return keys;
}

} // namespace

KeyTrust::KeyTrust(StorageLocation storage, QObject *parent) : QObject(parent), _storage(std::move(storage))
{
}

void KeyTrust::setAccount(std::optional<qint64> accountId)
{
    // Setting the same account again keeps everything. Any other change, signing out included,
    // empties all three tables so that nothing of one account answers for another. Stored pins are
    // read again per peer by `_see`.
    if (_account == accountId)
        return;
    _account = accountId;
    _pins.clear();
    _presented.clear();
    _sendConfirmed.clear();
}

void KeyTrust::observe(const QList<Friend> &friends, const QList<Conversation> &conversations)
{
    // While signed out nothing is recorded, so the presented keys and changes stay empty.
    if (!_account)
        return;
    for (const Friend &friend_ : friends)
        _see(friend_.id, friend_.idPub);
    for (const Conversation &conversation : conversations) {
        if (!conversation.isOwnDevice())
            _see(conversation.peerId, conversation.peerIdPub);
    }
}

void KeyTrust::_see(qint64 peerId, const QString &key)
{
    // Callers have already checked that `_account` is set. A peer whose key is empty, or the
    // user's own id, is never pinned.
    if (key.isEmpty() || peerId == *_account)
        return;
    // The presented key is updated on every sight while the pin stays as it is, and `keyChanged`
    // compares the two.
    _presented.insert(peerId, key);
    // Storage is read at most once per peer per account; after that the pin in memory answers.
    if (_pins.contains(peerId))
        return;
    std::optional<KeyPin> stored;
    try {
        stored = KeyPins(_storage, *_account).pin(peerId);
    } catch (const StorageError &) {
        // Unreadable pins: this run starts trusting afresh, as a new installation would.
    }
    // On the first sight with nothing stored, the presented key becomes the pin, unverified and
    // with no earlier keys.
    if (stored)
        _pins.insert(peerId, *stored);
    else
        _store(peerId, KeyPin{key, false, {}});
}

void KeyTrust::_store(qint64 peerId, const KeyPin &pin)
{
    // The pin goes into memory before the write, so it holds even when storing fails.
    _pins.insert(peerId, pin);
    try {
        KeyPins(_storage, *_account).setPin(peerId, pin);
    } catch (const StorageError &) {
        // Kept for this run; the next run pins again.
    }
}

std::optional<QString> KeyTrust::presentedKey(qint64 peerId) const
{
    const auto it = _presented.constFind(peerId);
    return it == _presented.cend() ? std::nullopt : std::optional(*it);
}

QStringList KeyTrust::earlierKeys(qint64 peerId) const
{
    const auto pin = _pins.constFind(peerId);
    return pin == _pins.cend() ? QStringList() : pinnedKeysBut(*pin, _presented.value(peerId));
}

bool KeyTrust::keyChanged(qint64 peerId) const
{
    const auto presented = _presented.constFind(peerId);
    const auto pin = _pins.constFind(peerId);
    // False unless the peer has both a presented key and a pin, and they differ.
    return presented != _presented.cend() && pin != _pins.cend() && pin->publicKey != *presented;
}

bool KeyTrust::verified(qint64 peerId) const
{
    return !keyChanged(peerId) && _pins.value(peerId).verified;
}

bool KeyTrust::needsSendConfirmation(qint64 peerId) const
{
    // Example: with pin A, presented B and confirmed B, this gives false. If C is presented later,
    // the stored B no longer matches, so it gives true again.
    return keyChanged(peerId) && _sendConfirmed.value(peerId) != _presented.value(peerId);
}

void KeyTrust::accept(qint64 peerId, bool verified)
{
    const std::optional<QString> key = presentedKey(peerId);
    // Nothing happens while signed out or before any key was presented for the peer.
    if (!_account || !key)
        return;
    // Example: pin A with no earlier keys, accepting B, gives pin B with earlier keys [A].
    // Accepting the pinned key again keeps its earlier keys.
    _store(peerId, KeyPin{*key, verified, pinnedKeysBut(_pins.value(peerId), *key)});
    _sendConfirmed.remove(peerId);
    emit changed();
}

void KeyTrust::confirmSend(qint64 peerId)
{
    // Only a changed key can be confirmed; otherwise nothing is stored and nothing is announced.
    if (!keyChanged(peerId))
        return;
    _sendConfirmed.insert(peerId, _presented.value(peerId));
    emit changed();
}

} // namespace parlo
