// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/pickers/forward_friend_model.h"

#include "state/app_state.h"

namespace parlo {

// Mirrors AppState's friends as a list model for the forward picker, leaving out the entry whose
// id is the signed-in user's. setSource moves the AppState::changed connection and resyncs at
// once. Each sync rebuilds the whole filtered list and hands it to _replaceRows, keyed by friend
// id.
ForwardFriendModel::ForwardFriendModel(QObject *parent) : KeyedListModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &ForwardFriendModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ForwardFriendModel::countChanged);
}

void ForwardFriendModel::setSource(AppState *state)
{
    // Cutting every connection from the old state to this model keeps a replaced source from
    // triggering syncs.
    if (_state)
        disconnect(_state, nullptr, this, nullptr);
    _state = state;
    if (_state)
        connect(_state, &AppState::changed, this, &ForwardFriendModel::_sync);
    _sync();
}

void ForwardFriendModel::_sync()
{
    QList<Friend> offered;
    if (_state) {
        const std::optional<SessionData> &session = _state->session();
        for (const Friend &f : _state->friends()) {
            // Without a session nothing is filtered out.
            if (!session || f.id != session->userId)
                offered << f;
        }
    }
    _replaceRows(offered, [](const Friend &f) { return f.id; });
}

QVariant ForwardFriendModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Friend &f = _rows.at(index.row());
    switch (role) {
    case FriendIdRole:
        // QML receives the id as a JavaScript number, hence the double.
        return double(f.id);
    case Qt::DisplayRole:
    case UsernameRole:
        return f.username;
    case OnlineRole:
        return f.online;
    default:
        return {};
    }
}

QHash<int, QByteArray> ForwardFriendModel::roleNames() const
{
    return {{FriendIdRole, "friendId"}, {UsernameRole, "username"}, {OnlineRole, "online"}};
}

} // namespace parlo
