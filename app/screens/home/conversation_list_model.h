#pragma once

#include "models/conversation.h"
#include "screens/home/chat_selection.h"

#include <QAbstractListModel>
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

// The rows of the home screen's conversation list, following AppState's list.
// Each refresh is applied as a diff keyed by conversation (peer and device), so
// rows keep their identity, and only changed rows announce a change.
class ConversationListModel : public QAbstractListModel {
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
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    // Follows `state`'s conversations and avatars from now on.
    void setSource(AppState *state);
    void setSelection(const ChatSelection &selection);
    const Conversation &conversationAt(int row) const { return _rows.at(row).conversation; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        Conversation conversation;
        QImage avatar;
        bool selected = false;
        bool operator==(const Row &) const = default;
    };

    void _sync();
    Row _rowFor(const Conversation &conversation);

    QPointer<AppState> _state;
    ChatSelection _selection;
    QList<Row> _rows;
    // Decoded once: a peer's cached picture does not change during a run.
    QHash<qint64, QImage> _avatars;
};

} // namespace parlo
