// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/chat_view_state.h"

#include "state/app_state.h"
#include "ui/first_frame.h"

#include <algorithm>

namespace parlo {

// Every part shares the one _ctx; history, key guard and pictures are passed by reference to the
// parts that load, ask first or cache through them.
ChatViewState::ChatViewState(QObject *parent)
    : QObject(parent), _keyGuard(_ctx), _history(_ctx), _composer(_ctx, _history, _keyGuard), _pictures(_ctx),
      _saving(_ctx), _uploads(_ctx, _history, _pictures, _keyGuard), _actions(_ctx, _history), _burns(_ctx),
      _search(_ctx, _history)
{
    // Each merged page lets the picture loader prefetch what the new rows show.
    connect(&_history, &ChatHistory::loaded, &_pictures, &PictureLoader::prefetch);
    // A newly presented peer key gets another chance at the texts that failed to decrypt with the
    // old one.
    connect(&_keyGuard, &KeyChangeGuard::presentedKeyChanged, this, [this] { _history.retryFailed(); });
    connect(&_composer, &ChatComposer::toast, this, &ChatViewState::toast);
    connect(&_uploads, &ChatUploads::toast, this, &ChatViewState::toast);
    connect(&_saving, &MediaSaving::toast, this, &ChatViewState::toast);
    connect(&_actions, &MessageActions::toast, this, &ChatViewState::toast);
    connect(&_burns, &BurnTimers::toast, this, &ChatViewState::toast);
    // The body is worked out again whenever the first load ends, a load error changes or the row
    // count changes.
    connect(&_history, &ChatHistory::initialLoadingChanged, this, &ChatViewState::_updateBody);
    connect(&_history, &ChatHistory::loadErrorChanged, this, &ChatViewState::_updateBody);
    connect(&_ctx.messages, &MessageListModel::countChanged, this, &ChatViewState::_updateBody);
}

ChatViewState::~ChatViewState()
{
    // Closing here stops history, burn timers and key guard and drops the open-chats entry before
    // the members go.
    close();
}

// Inputs are taken only while closed: open() reads them once, so a change while open is ignored,
// not half applied.
bool ChatViewState::_settable() const
{
    return !_ctx.open;
}

void ChatViewState::setAppState(AppState *state)
{
    if (!_settable() || _ctx.app == state)
        return;
    _ctx.app = state;
    emit inputsChanged();
}

void ChatViewState::setPeerId(double id)
{
    if (!_settable() || peerId() == id)
        return;
    _ctx.peer.id = qint64(id);
    emit inputsChanged();
}

void ChatViewState::setPeerPublicKey(const QString &key)
{
    if (!_settable() || _ctx.peer.publicKey == key)
        return;
    _ctx.peer.publicKey = key;
    emit inputsChanged();
}

void ChatViewState::setIsOwnDevice(bool ownDevice)
{
    if (!_settable() || _ctx.peer.isOwnDevice == ownDevice)
        return;
    _ctx.peer.isOwnDevice = ownDevice;
    emit inputsChanged();
}

void ChatViewState::setDeviceId(const QString &id)
{
    if (!_settable() || deviceId() == id)
        return;
    // An empty id is stored as none, so ownership and uploads see no device rather than an empty
    // one.
    _ctx.peer.deviceId = id.isEmpty() ? std::nullopt : std::optional(id);
    emit inputsChanged();
}

// Not guarded by _settable: folders reach pictures and saving at any time, open or not.
void ChatViewState::setMediaFolders(const MediaFolders &folders)
{
    _pictures.setFolders(folders);
    _saving.setFolders(folders);
}

void ChatViewState::setView(QQuickItem *view)
{
    if (!_settable() || _view == view)
        return;
    _view = view;
    emit inputsChanged();
}

void ChatViewState::open()
{
    if (_ctx.open)
        return;
    // Set first, so the parts opened below and the callbacks they start see the chat as open.
    _ctx.open = true;
    if (_ctx.app) {
        const std::optional<SessionData> &session = _ctx.app->session();
        // Ownership is set before any load, so the first rows already know which side sent them.
        _ctx.messages.setOwnership({session ? std::optional(session->userId) : std::nullopt,
                                    _ctx.app->deviceId(), _ctx.peer.deviceId});
        connect(_ctx.app, &AppState::changed, this, &ChatViewState::_updatePeerOnline);
        _updatePeerOnline();
        _showInOpenChats();
    }
    _keyGuard.open();
    _composer.open();
    _history.open();
    if (_view)
        afterFirstFrame(_view, this, [this] {
            if (_ctx.open)
                _history.load();
        });
    else
        _history.load();
}

void ChatViewState::close()
{
    if (!_ctx.open)
        return;
    // Cleared first, so running loads and uploads that check _ctx.open stop touching the rows.
    _ctx.open = false;
    _history.close();
    _burns.close();
    _keyGuard.close();
    if (_ctx.app)
        disconnect(_ctx.app, nullptr, this, nullptr);
    if (_ctx.app && _openChatsHandle)
        _ctx.app->openChats().remove(*_openChatsHandle);
    _openChatsHandle.reset();
    if (_view)
        disconnect(_view, &QQuickItem::visibleChanged, this, nullptr);
}

void ChatViewState::_showInOpenChats()
{
    // A chat with one's own device is never listed among the open chats.
    if (_ctx.peer.isOwnDevice)
        return;
    OpenChats &openChats = _ctx.app->openChats();
    // The entry counts as showing while there is no view or the view is visible.
    _openChatsHandle = openChats.add(_ctx.peer.id, [view = _view] { return !view || view->isVisible(); });
    if (_view)
        connect(_view, &QQuickItem::visibleChanged, this, [app = _ctx.app] {
            if (app)
                app->openChats().recheck();
        });
}

void ChatViewState::_updateBody()
{
    // Loading wins over an error, an error over empty: a failed first load with 0 rows shows
    // LoadError, not Empty.
    Body body = List;
    if (_history.initialLoading())
        body = Loading;
    else if (!_history.loadError().isEmpty())
        body = LoadError;
    else if (_ctx.messages.count() == 0)
        body = Empty;
    if (_body == body)
        return;
    _body = body;
    emit bodyChanged();
}

void ChatViewState::_updatePeerOnline()
{
    bool online = false;
    if (!_ctx.peer.isOwnDevice && _ctx.app) {
        const QList<Friend> &friends = _ctx.app->friends();
        online = std::any_of(friends.cbegin(), friends.cend(),
                             [this](const Friend &f) { return f.id == _ctx.peer.id && f.online; });
    }
    if (_peerOnline == online)
        return;
    _peerOnline = online;
    emit peerOnlineChanged();
}

} // namespace parlo
