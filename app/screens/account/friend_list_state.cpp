#include "screens/account/friend_list_state.h"

#include "state/app_state.h"
#include "utils/errors.h"

namespace parlo {

FriendListState::FriendListState(QObject *parent) : QObject(parent), _friends(this) {}

void FriendListState::setAppState(AppState *state)
{
    if (_appState == state)
        return;
    _appState = state;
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
    const Friend *person = _friends.friendWithId(qint64(friendId));
    return QStringLiteral("确定删除好友 ") + (person ? person->displayName() : QString()) +
           QStringLiteral(" 吗？聊天记录仍会保留。");
}

void FriendListState::removeFriend(double friendId)
{
    if (_appState && _appState->session())
        _removeFriend(qint64(friendId));
}

QCoro::Task<> FriendListState::_removeFriend(qint64 id)
{
    const QPointer<FriendListState> self(this);
    try {
        co_await _appState->removeFriend(id);
    } catch (const std::exception &e) {
        if (self && _open)
            emit toast(friendlyError(e));
        co_return;
    }
    if (self && _open)
        emit toast(QStringLiteral("已删除好友"));
}

} // namespace parlo
