// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/account/friend_list_state.h"

#include "state/app_state.h"
#include "utils/errors.h"

#include <QCoreApplication>

namespace parlo {

FriendListState::FriendListState(QObject *parent) : QObject(parent), _friends(this) {}

void FriendListState::setAppState(AppState *state)
{
    if (_appState == state)
        return;
    _appState = state;
    // The model follows the same AppState, and empties when it is null.
    _friends.setSource(state);
    emit appStateChanged();
}

void FriendListState::setOpen(bool open)
{
    if (_open == open)
        return;
    _open = open;
    emit openChanged();
}

QString FriendListState::confirmation(double friendId) const
{
    // The id arrives as a QML double and is truncated to qint64; an unknown id leaves the name in
    // the question empty.
    const Friend *person = _friends.friendWithId(qint64(friendId));
    return QCoreApplication::translate("FriendListState", "确定删除好友 %1 吗？聊天记录仍会保留。")
        .arg(person ? person->displayName() : QString());
}

void FriendListState::removeFriend(double friendId)
{
    const auto id = qint64(friendId);
    // Needs a signed-in session; a request for an id already in _removing is dropped.
    if (_appState && _appState->session() && !_removing.contains(id))
        _removeFriend(id);
}

QCoro::Task<> FriendListState::_removeFriend(qint64 id)
{
    // Guards the awaits: members are touched afterwards only if this object still exists.
    const QPointer<FriendListState> self(this);
    _removing.insert(id);
    QString outcome;
    try {
        co_await _appState->removeFriend(id);
        outcome = QCoreApplication::translate("FriendListState", "已删除好友");
    } catch (const std::exception &e) {
        outcome = friendlyError(e);
    }
    // The outcome is worked out either way, but once this object is destroyed nothing is left to
    // update.
    if (!self)
        co_return;
    _removing.remove(id);
    // Removal clears the pending mark even when the dialog is closed, but the result is announced
    // only while it is open.
    if (_open)
        emit toast(outcome);
}

} // namespace parlo
