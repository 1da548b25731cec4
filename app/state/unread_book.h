// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/conversation.h"
#include "services/messaging_service.h"
#include "services/unread_store.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <optional>

namespace parlo {

class OpenChats;

// Which conversations with friends hold messages from the friend that arrived
// after the conversation was last shown here, and how many. A conversation whose
// newest message changed is counted again from its history (no text is opened);
// one on screen is read. Own messages and chats between own devices never count.
class UnreadBook : public QObject {
    Q_OBJECT

public:
    // At most this many messages are counted per conversation.
    static constexpr int countLimit = 100;

    explicit UnreadBook(const OpenChats &open, QObject *parent = nullptr);

    // An account signed in: its marks are read from `store`.
    void start(UnreadStore store);
    // Signed out: nothing is unread.
    void stop();
    // The fresh conversation list of the signed-in account.
    void update(const QList<Conversation> &conversations, const MessagingService &messaging);

    // Messages from the friend not yet seen; 0 when read.
    int count(qint64 peerId) const { return _counts.value(peerId); }
    int unreadConversations() const;

signals:
    void changed();

private:
    void _markShownRead();
    // False when the peer's mark did not change.
    bool _setRead(qint64 peerId);
    QCoro::Task<> _count(qint64 peerId, QDateTime newest, MessagingService messaging, quint64 serial);

    const OpenChats &_open;
    std::optional<UnreadStore> _store;
    bool _baseline = false;
    // Changes with every start and stop, so a count for an earlier account is dropped.
    quint64 _serial = 0;
    QHash<qint64, QDateTime> _seen;
    QHash<qint64, QDateTime> _newest;
    QHash<qint64, int> _counts;
};

} // namespace parlo
