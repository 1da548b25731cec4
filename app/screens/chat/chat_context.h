// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/message_list_model.h"
#include "state/draft_book.h"

#include <QPointer>
#include <QString>
#include <optional>

namespace parlo {

class AppState;

// The conversation a chat view shows, fixed for the view's life but for the key.
struct ChatPeer {
    qint64 id = 0; // in a chat between own devices, the user's own id
    QString name;
    QString publicKey; // Base64; a friend's follows the key the server presents (KeyChangeGuard)
    bool isOwnDevice = false;
    std::optional<QString> deviceId; // the other device, in a chat between own devices

    // Names the conversation among the account's others.
    QString conversationKey() const
    {
        return DraftBook::keyOf(id, isOwnDevice ? std::optional(deviceId.value_or(QString())) : std::nullopt);
    }
};

// What the parts of one open chat view share. Nothing of it outlives the view.
struct ChatContext {
    QPointer<AppState> app;
    ChatPeer peer;
    MessageListModel messages;
    // Cleared when the view closes: work that ends later changes nothing.
    bool open = false;
};

} // namespace parlo
