// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/conversation.h"
#include "models/friend.h"
#include "platform/storage_location.h"
#include "services/key_pins.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

namespace parlo {

// Trust on first use of the friends' identity keys for the signed-in account: the
// first key seen for a friend is pinned, and a different key the server presents
// later is a change the user has to accept. Own devices share the user's own key
// and are never pinned. A pin that cannot be stored still holds for this run.
class KeyTrust : public QObject {
    Q_OBJECT

public:
    explicit KeyTrust(StorageLocation storage, QObject *parent = nullptr);

    // The account whose pins apply; none when signed out. Announces nothing: the
    // session it follows is announced with it.
    void setAccount(std::optional<qint64> accountId);
    // Takes the keys the server presents now; pins those seen for the first time.
    // Announces nothing: the lists it reads are announced with it.
    void observe(const QList<Friend> &friends, const QList<Conversation> &conversations);

    // The key the server presented last, if any.
    std::optional<QString> presentedKey(qint64 peerId) const;
    // Every other key pinned for the peer, newest first: older messages were sealed with them.
    QStringList earlierKeys(qint64 peerId) const;
    bool keyChanged(qint64 peerId) const;
    // The pinned key is the one presented and its safety number was compared.
    bool verified(qint64 peerId) const;
    // A send to the peer has to be confirmed: the key changed, and no send was confirmed since.
    bool needsSendConfirmation(qint64 peerId) const;

    // Pins the presented key, keeping the one it replaces among the earlier keys;
    // `verified` says the safety numbers were compared.
    void accept(qint64 peerId, bool verified = false);
    // Sends to the peer go without asking until its key changes again.
    void confirmSend(qint64 peerId);

signals:
    void changed();

private:
    void _see(qint64 peerId, const QString &key);
    void _store(qint64 peerId, const KeyPin &pin);

    StorageLocation _storage;
    std::optional<qint64> _account;
    QHash<qint64, KeyPin> _pins;
    QHash<qint64, QString> _presented;
    // The changed key for which a send was confirmed.
    QHash<qint64, QString> _sendConfirmed;
};

} // namespace parlo
