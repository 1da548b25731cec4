#include "screens/home/conversation_list_model.h"

#include "state/app_state.h"

#include <QSet>

namespace parlo {
namespace {

// A conversation's identity: the peer, and the device for an own-device one.
using Key = QPair<qint64, QString>;

Key keyOf(const Conversation &c)
{
    return {c.peerId, c.isOwnDevice() ? *c.deviceId : QString()};
}

} // namespace

QString conversationPreview(const std::optional<QString> &lastMessageType)
{
    if (lastMessageType == QLatin1String("text"))
        return QStringLiteral("文本消息");
    if (lastMessageType == QLatin1String("image"))
        return QStringLiteral("[图片]");
    if (lastMessageType == QLatin1String("file"))
        return QStringLiteral("[文件]");
    return QStringLiteral("暂无消息");
}

void ConversationListModel::setSource(AppState *state)
{
    if (_state)
        disconnect(_state, nullptr, this, nullptr);
    _state = state;
    if (_state)
        connect(_state, &AppState::changed, this, &ConversationListModel::_sync);
    _sync();
}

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

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = _rows.at(index.row());
    const Conversation &c = row.conversation;
    switch (role) {
    case Qt::DisplayRole:
    case DisplayNameRole:
        return c.displayName();
    case PreviewRole:
        return conversationPreview(c.lastMessageType);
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
    };
}

ConversationListModel::Row ConversationListModel::_rowFor(const Conversation &conversation)
{
    Row row{conversation, {}, _selection.shows(conversation)};
    if (conversation.isOwnDevice() || !_state)
        return row;
    const std::optional<QByteArray> bytes = _state->avatarOf(conversation.peerId);
    if (!bytes)
        return row;
    auto decoded = _avatars.find(conversation.peerId);
    if (decoded == _avatars.end())
        decoded = _avatars.insert(conversation.peerId, QImage::fromData(*bytes));
    row.avatar = *decoded;
    return row;
}

void ConversationListModel::_sync()
{
    QList<Row> fresh;
    QSet<Key> keys;
    const QList<Conversation> none;
    for (const Conversation &c : _state ? _state->conversations() : none) {
        // A conversation listed twice is shown once.
        if (keys.contains(keyOf(c)))
            continue;
        keys.insert(keyOf(c));
        fresh.append(_rowFor(c));
    }

    for (int i = int(_rows.size()) - 1; i >= 0; --i) {
        if (keys.contains(keyOf(_rows[i].conversation)))
            continue;
        beginRemoveRows({}, i, i);
        _rows.removeAt(i);
        endRemoveRows();
    }
    // Now every held row is in `fresh`: walk it, moving held rows up into place
    // and inserting new ones.
    for (int i = 0; i < fresh.size(); ++i) {
        const Key key = keyOf(fresh[i].conversation);
        int held = i;
        while (held < _rows.size() && keyOf(_rows[held].conversation) != key)
            ++held;
        if (held == _rows.size()) {
            beginInsertRows({}, i, i);
            _rows.insert(i, fresh[i]);
            endInsertRows();
            continue;
        }
        if (held != i) {
            beginMoveRows({}, held, held, {}, i);
            _rows.move(held, i);
            endMoveRows();
        }
        if (!(_rows[i] == fresh[i])) {
            _rows[i] = fresh[i];
            emit dataChanged(index(i), index(i));
        }
    }
}

} // namespace parlo
