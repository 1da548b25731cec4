// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/home/home_screen_state.h"

#include "state/app_state.h"
#include "ui/first_frame.h"
#include "utils/errors.h"

#include <QCoreApplication>
#include <algorithm>

namespace parlo {

// The filter proxy shows the list model's rows; activate maps its row numbers back to the list
// model.
HomeScreenState::HomeScreenState(QObject *parent) : QObject(parent), _conversations(this), _shown(this)
{
    _shown.setSourceModel(&_conversations);
}

// Moves the open-chat requests and the file-failure toasts from the old state to the new one, then
// points the list at the new state.
void HomeScreenState::setAppState(AppState *state)
{
    if (_appState == state)
        return;
    if (_appState) {
        disconnect(&_appState->openChats(), nullptr, this, nullptr);
        disconnect(_appState, &AppState::lanFileFailed, this, &HomeScreenState::toast);
    }
    _appState = state;
    if (_appState) {
        connect(&_appState->openChats(), &OpenChats::openRequested, this, &HomeScreenState::openPeer);
        // A friend's file that was lost on the way in: told wherever the user is.
        connect(_appState, &AppState::lanFileFailed, this, &HomeScreenState::toast);
    }
    _conversations.setSource(state);
    emit appStateChanged();
}

// The first non-null view schedules one refresh after its first frame; later views do not schedule
// another.
void HomeScreenState::setView(QQuickItem *view)
{
    if (_view == view)
        return;
    _view = view;
    emit viewChanged();
    if (_view && !_refreshScheduled) {
        _refreshScheduled = true;
        afterFirstFrame(_view, this, [this] { refresh(); });
    }
}

// Growing from narrow to wide moves the top chat page beside the list before width and wide are
// announced.
void HomeScreenState::setWidth(qreal width)
{
    if (qFuzzyCompare(_width, width))
        return;
    const bool wasWide = wide();
    _width = width;
    // Before the wide layout is built, so that it is built with the page's conversation.
    if (wide() && !wasWide)
        _movePageBeside();
    emit widthChanged();
    if (wide() != wasWide)
        emit wideChanged();
}

// With nothing open, peerId reads as 0 and the device id as empty.
QVariantMap HomeScreenState::chatInputs() const
{
    return {{QStringLiteral("peerId"), double(_selection.peerId.value_or(0))},
            {QStringLiteral("peerName"), _selection.title},
            {QStringLiteral("peerPublicKey"), _selection.publicKey},
            {QStringLiteral("isOwnDevice"), _selection.isSelf},
            {QStringLiteral("deviceId"), _selection.deviceId.value_or(QString())}};
}

// Rows outside the filtered range are ignored. In the wide layout the row is selected beside the
// list; in the narrow one it opens as a page.
void HomeScreenState::activate(int row)
{
    if (row < 0 || row >= _shown.rowCount())
        return;
    const Conversation conversation =
        _conversations.conversationAt(_shown.mapToSource(_shown.index(row, 0)).row());
    if (wide())
        _select(conversation);
    else
        _openChatPage(conversation);
}

// Matches the user name case-insensitively; nothing changes when no conversation matches.
void HomeScreenState::selectByUsername(const QString &name)
{
    if (!_appState)
        return;
    const QList<Conversation> &all = _appState->conversations();
    const auto found = std::find_if(all.cbegin(), all.cend(), [&](const Conversation &c) {
        return c.peerUsername.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found != all.cend())
        _select(*found);
}

// Blank names and the user's own name, in any case, are refused before any request. Without a
// messaging service nothing happens.
void HomeScreenState::addFriend(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty() || !_appState)
        return;
    const std::optional<SessionData> &session = _appState->session();
    if (session && name.toLower() == session->username.toLower()) {
        emit toast(QCoreApplication::translate("HomeScreenState", "不能添加自己为好友"));
        return;
    }
    if (!_appState->messaging())
        return;
    _addFriend(name);
}

// Copies the name and guards both objects across the awaits. A failed add or refresh toasts its
// error. Success toasts, then selects the new friend's conversation once the refreshed list holds
// it.
QCoro::Task<> HomeScreenState::_addFriend(QString name)
{
    QPointer<HomeScreenState> self(this);
    QPointer<AppState> state = _appState;
    try {
        co_await state->messaging()->addFriend(name);
        if (!self || !state)
            co_return;
        co_await state->refresh();
    } catch (const std::exception &e) {
        if (self)
            emit toast(friendlyError(e));
        co_return;
    }
    if (!self)
        co_return;
    emit toast(QCoreApplication::translate("HomeScreenState", "已添加 %1").arg(name));
    selectByUsername(name);
}

// The current device's name, or a fallback label, goes with the picker request.
void HomeScreenState::openMyDevices()
{
    if (!_appState || !_appState->session())
        return;
    emit devicePickerRequested(
        _appState->deviceName().value_or(QCoreApplication::translate("HomeScreenState", "本机")));
}

// A record without a deviceId is ignored, and a blank name falls back to a generic label. The chat
// uses the user's own id and own public key.
void HomeScreenState::devicePicked(const QVariantMap &record)
{
    if (!_appState || !_appState->session())
        return;
    const QString deviceId = record.value(QStringLiteral("deviceId")).toString();
    if (deviceId.isEmpty())
        return;
    QString name = record.value(QStringLiteral("deviceName")).toString().trimmed();
    if (name.isEmpty())
        name = QCoreApplication::translate("HomeScreenState", "我的设备");
    _open({_appState->session()->userId, name, _ownPublicKey(), true, deviceId}, true);
}

// Opens from the friends list, for a friend who may have no conversation yet. The page is not
// refreshed when it closes.
void HomeScreenState::openFriendChat(qint64 friendId)
{
    if (!_appState)
        return;
    const QList<Friend> &all = _appState->friends();
    const auto found =
        std::find_if(all.cbegin(), all.cend(), [&](const Friend &f) { return f.id == friendId; });
    if (found != all.cend())
        _open({found->id, found->displayName(), found->idPub, false, std::nullopt}, false);
}

// Ignored when that peer's chat is already open. Own-device rows are passed over, and a peer
// without a conversation is opened through the friends list.
void HomeScreenState::openPeer(qint64 peerId)
{
    if (!_appState || _appState->openChats().shows(peerId))
        return;
    const QList<Conversation> &all = _appState->conversations();
    const auto found = std::find_if(all.cbegin(), all.cend(), [&](const Conversation &c) {
        return c.peerId == peerId && !c.isOwnDevice();
    });
    if (found == all.cend())
        openFriendChat(peerId);
    else if (wide())
        _select(*found);
    else
        _openChatPage(*found);
}

void HomeScreenState::refresh()
{
    if (_appState)
        _appState->refresh();
}

// Pops the newest page; an empty stack is left alone.
void HomeScreenState::chatPageClosed()
{
    if (!_pages.isEmpty())
        _pages.removeLast();
}

// Only the top page survives the switch: all pages are closed and that page becomes the selection.
// It is taken from the list when found, so the title is the display name rather than the user
// name.
void HomeScreenState::_movePageBeside()
{
    if (_pages.isEmpty())
        return;
    const ChatSelection top = _pages.last();
    _pages.clear();
    emit chatPagesCloseRequested();
    // Titled as the list titles it: a conversation's page shows the user name.
    if (_appState) {
        const QList<Conversation> &all = _appState->conversations();
        const auto found =
            std::find_if(all.cbegin(), all.cend(), [&](const Conversation &c) { return top.shows(c); });
        if (found != all.cend()) {
            _select(*found);
            return;
        }
    }
    _setSelection(top);
}

void HomeScreenState::_select(const Conversation &conversation)
{
    _setSelection({conversation.peerId, conversation.displayName(), _pubOf(conversation),
                   conversation.isOwnDevice(), conversation.deviceId});
}

// selectionKeyChanged fires only when the key differs, so reselecting the same chat with a new
// title emits only selectionChanged.
void HomeScreenState::_setSelection(ChatSelection selection)
{
    const QString oldKey = _selection.key();
    _selection = std::move(selection);
    _conversations.setSelection(_selection);
    emit selectionChanged();
    if (_selection.key() != oldKey)
        emit selectionKeyChanged();
}

void HomeScreenState::_openChatPage(const Conversation &conversation)
{
    // The page is titled by the user name, not the nickname.
    const QString name = conversation.isOwnDevice() ? conversation.displayName() : conversation.peerUsername;
    _open(
        {conversation.peerId, name, _pubOf(conversation), conversation.isOwnDevice(), conversation.deviceId},
        true);
}

// The wide layout replaces the selection; the narrow one pushes a page. Every caller sets peerId,
// which the page request dereferences.
void HomeScreenState::_open(ChatSelection chat, bool refreshWhenClosed)
{
    if (wide()) {
        _setSelection(std::move(chat));
        return;
    }
    _pages.append(chat);
    emit chatPageRequested(double(*chat.peerId), chat.title, chat.publicKey, chat.isSelf,
                           chat.deviceId.value_or(QString()), refreshWhenClosed);
}

// Own devices share the user's own key; friends use the conversation's stored key.
QString HomeScreenState::_pubOf(const Conversation &conversation) const
{
    return conversation.isOwnDevice() ? _ownPublicKey() : conversation.peerIdPub;
}

// Empty without a session.
QString HomeScreenState::_ownPublicKey() const
{
    return _appState && _appState->session() ? _appState->session()->keyPair.publicBase64() : QString();
}

} // namespace parlo
