// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/home/conversation_list_model.h"

#include "state/app_state.h"

#include <QCoreApplication>
#include <QSet>

namespace parlo {
namespace {

// A conversation's identity: the peer, and the device for an own-device one.
using Key = QPair<qint64, QString>;

// Own-device rows add their device id. Friend rows use an empty device, so all friend rows of one
// peer share a key.
Key keyOf(const Conversation &c)
{
    return {c.peerId, c.isOwnDevice() ? *c.deviceId : QString()};
}

} // namespace

// Unknown or absent types, including a conversation with no message yet, read as no messages.
QString conversationPreview(const std::optional<QString> &lastMessageType)
{
    if (lastMessageType == QLatin1String("text"))
        return QCoreApplication::translate("ConversationListModel", "文本消息");
    if (lastMessageType == QLatin1String("image"))
        return QCoreApplication::translate("ConversationListModel", "[图片]");
    if (lastMessageType == QLatin1String("file"))
        return QCoreApplication::translate("ConversationListModel", "[文件]");
    return QCoreApplication::translate("ConversationListModel", "暂无消息");
}

// Drops the old source's three connections before wiring the new source, then rebuilds at once. A
// null state empties the list.
void ConversationListModel::setSource(AppState *state)
{
    if (_state) {
        disconnect(_state, nullptr, this, nullptr);
        disconnect(&_state->unread(), nullptr, this, nullptr);
        disconnect(&_state->drafts(), nullptr, this, nullptr);
    }
    _state = state;
    if (_state) {
        connect(_state, &AppState::changed, this, &ConversationListModel::_sync);
        connect(&_state->unread(), &UnreadBook::changed, this, &ConversationListModel::_sync);
        connect(&_state->drafts(), &DraftBook::changed, this, &ConversationListModel::_sync);
    }
    _sync();
}

// Only rows whose selected flag flips announce a change, and only for SelectedRole.
void ConversationListModel::setSelection(const ChatSelection &selection)
{
    _selection = selection;
    for (int i = 0; i < _rows.size(); ++i) {
        const bool selected = _selection.shows(_rows[i].conversation);
        if (_rows[i].selected == selected)
            continue;
        _rows[i].selected = selected;
        emit dataChanged(index(i), index(i), {SelectedRole});
    }
}

// An invalid or foreign index gives an empty variant. The preview is the draft's preview whenever
// a draft is typed, and otherwise the last message type.
QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ConversationRow &row = _rows.at(index.row());
    const Conversation &c = row.conversation;
    switch (role) {
    case Qt::DisplayRole:
    case DisplayNameRole:
        return c.displayName();
    case PreviewRole:
        return row.draft.isEmpty() ? conversationPreview(c.lastMessageType) : DraftBook::preview(row.draft);
    case LastMessageTimeRole:
        return c.lastMessageTime.value_or(QDateTime()); // invalid: no time shown
    case OnlineRole:
        return c.online;
    case OwnDeviceRole:
        return c.isOwnDevice();
    case HasAvatarRole:
        return !row.avatar.isNull();
    case AvatarRole:
        return row.avatar;
    case SelectedRole:
        return row.selected;
    case KeyChangedRole:
        return row.keyChanged;
    case UnreadCountRole:
        return row.unreadCount;
    case UsernameRole:
        return c.peerUsername;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {
        {DisplayNameRole, "displayName"},
        {PreviewRole, "preview"},
        {LastMessageTimeRole, "lastMessageTime"},
        {OnlineRole, "online"},
        {OwnDeviceRole, "ownDevice"},
        {HasAvatarRole, "hasAvatar"},
        {AvatarRole, "avatar"},
        {SelectedRole, "selected"},
        {KeyChangedRole, "keyChanged"},
        {UnreadCountRole, "unreadCount"},
        {UsernameRole, "username"},
    };
}

// Builds a row from the selection, unread count, draft, key trust and avatar. Own-device rows get
// no unread count, key warning or avatar, and their draft is keyed by device.
ConversationRow ConversationListModel::_rowFor(const Conversation &conversation)
{
    ConversationRow row{conversation, {}, _selection.shows(conversation)};
    if (_state && !conversation.isOwnDevice())
        row.unreadCount = _state->unread().count(conversation.peerId);
    if (_state)
        row.draft = _state->drafts().text(DraftBook::keyOf(
            conversation.peerId, conversation.isOwnDevice() ? conversation.deviceId : std::nullopt));
    if (conversation.isOwnDevice() || !_state)
        return row;
    row.keyChanged = _state->keyTrust().keyChanged(conversation.peerId);
    const std::optional<QByteArray> bytes = _state->avatarOf(conversation.peerId);
    if (!bytes)
        return row;
    // The avatar is decoded on first use and reused afterwards. Bytes that fail to decode are
    // cached as a null image, so hasAvatar stays false.
    auto decoded = _avatars.find(conversation.peerId);
    if (decoded == _avatars.end())
        decoded = _avatars.insert(conversation.peerId, QImage::fromData(*bytes));
    row.avatar = *decoded;
    return row;
}

// Rebuilds every row from AppState and lets _replaceRows diff them by key. With no source the list
// becomes empty.
void ConversationListModel::_sync()
{
    QList<ConversationRow> fresh;
    QSet<Key> keys;
    const QList<Conversation> none;
    for (const Conversation &c : _state ? _state->conversations() : none) {
        // A conversation listed twice is shown once.
        if (keys.contains(keyOf(c)))
            continue;
        keys.insert(keyOf(c));
        fresh.append(_rowFor(c));
    }
    // Uses the same key as the duplicate check above, so each key appears once among the rows
    // handed over.
    _replaceRows(fresh, [](const ConversationRow &row) { return keyOf(row.conversation); });
}

} // namespace parlo
