// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/account/friend_list_model.h"

#include "state/app_state.h"

namespace parlo {

// Rows are equal only when the id, the shown name, the online flag and the avatar image all match,
// so a change in any one of them makes the row differ.
bool FriendRow::operator==(const FriendRow &other) const
{
    return person.id == other.person.id && person.displayName() == other.person.displayName() &&
           person.online == other.person.online && avatar == other.avatar;
}

void FriendListModel::setSource(AppState *state)
{
    // Drops every connection from the previous state to this model, so only the new source's
    // changes trigger a resync.
    if (_state)
        disconnect(_state, nullptr, this, nullptr);
    _state = state;
    if (_state)
        connect(_state, &AppState::changed, this, &FriendListModel::_sync);
    // Syncs at once even when state is null, which leaves the list empty.
    _sync();
}

const Friend *FriendListModel::friendWithId(qint64 id) const
{
    // A linear search by id; it gives null when no row has that id.
    for (const FriendRow &row : rows()) {
        if (row.person.id == id)
            return &row.person;
    }
    return nullptr;
}

QVariant FriendListModel::data(const QModelIndex &index, int role) const
{
    const FriendRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case DisplayNameRole:
        return row->person.displayName();
    case FriendIdRole:
        // QML numbers are doubles, so the id leaves as one.
        return double(row->person.id);
    case OnlineRole:
        return row->person.online;
    case HasAvatarRole:
        // Bytes that fail to decode give a null image, which reads as having no avatar here.
        return !row->avatar.isNull();
    case AvatarRole:
        return row->avatar;
    default:
        return {};
    }
}

QHash<int, QByteArray> FriendListModel::roleNames() const
{
    return {
        {FriendIdRole, "friendId"},   {DisplayNameRole, "displayName"}, {OnlineRole, "online"},
        {HasAvatarRole, "hasAvatar"}, {AvatarRole, "avatar"},
    };
}

void FriendListModel::_sync()
{
    QList<FriendRow> fresh;
    if (_state) {
        for (const Friend &person : _state->friends()) {
            FriendRow row{person, {}};
            // A friend with no cached bytes keeps a null avatar.
            if (const std::optional<QByteArray> bytes = _state->avatarOf(person.id)) {
                // An image decoded on an earlier sync is reused; only an id seen for the first
                // time is decoded, whatever bytes avatarOf returns later.
                auto decoded = _avatars.find(person.id);
                if (decoded == _avatars.end())
                    decoded = _avatars.insert(person.id, QImage::fromData(*bytes));
                row.avatar = *decoded;
            }
            fresh.append(row);
        }
    }
    // The fresh rows follow the order of AppState's friends.
    applyRows(fresh);
}

} // namespace parlo
