// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/conversation.h"
#include "screens/home/chat_selection.h"
#include "ui/keyed_list_model.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// The preview line of a conversation, from the type of its last message alone:
// the content is never shown in the list.
QString conversationPreview(const std::optional<QString> &lastMessageType);

struct ConversationRow {
    Conversation conversation;
    QImage avatar;
    bool selected = false;
    bool keyChanged = false; // the peer's identity key differs from the pinned one
    int unreadCount = 0;
    QString draft = {}; // typed and not sent: the preview shows it
    bool operator==(const ConversationRow &) const = default;
};

// The rows of the home screen's conversation list, following AppState's list.
// Each refresh is applied as a diff keyed by conversation (peer and device), so
// rows keep their identity, and only changed rows announce a change.
class ConversationListModel : public KeyedListModel<ConversationRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home screen's state owns the list")

public:
    enum Role {
        DisplayNameRole = Qt::UserRole + 1,
        PreviewRole,
        LastMessageTimeRole,
        OnlineRole,
        OwnDeviceRole,
        HasAvatarRole,
        AvatarRole,
        SelectedRole,
        KeyChangedRole,
        // Messages from the friend not yet seen here: 0 when read.
        UnreadCountRole,
        UsernameRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    // Follows `state`'s conversations and avatars from now on.
    void setSource(AppState *state);
    void setSelection(const ChatSelection &selection);
    const Conversation &conversationAt(int row) const { return _rows.at(row).conversation; }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void _sync();
    ConversationRow _rowFor(const Conversation &conversation);

    QPointer<AppState> _state;
    ChatSelection _selection;
    // Decoded once: a peer's cached picture does not change during a run.
    QHash<qint64, QImage> _avatars;
};

} // namespace parlo
