// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/trust/key_change_guard.h"

#include "state/app_state.h"

#include <utility>

namespace parlo {

// Only a reference to the context is kept, so the context must live as long as the guard.
KeyChangeGuard::KeyChangeGuard(ChatContext &context, QObject *parent) : QObject(parent), _ctx(context) {}

KeyTrust *KeyChangeGuard::_trust() const
{
    // Null without an AppState or in a chat between own devices: `whenConfirmed` then sends at
    // once, and `_update` sets every flag false.
    return _ctx.app && !_ctx.peer.isOwnDevice ? &_ctx.app->keyTrust() : nullptr;
}

void KeyChangeGuard::open()
{
    // Trust state is read again on every AppState change until `close` disconnects.
    if (_ctx.app)
        connect(_ctx.app, &AppState::changed, this, &KeyChangeGuard::_update);
    _update();
    // Reset so the first send after opening still gets a fresh look, unless the look started here
    // is still running.
    _lookedBeforeSend = false;
    if (_trust())
        _lookAtFriends();
}

void KeyChangeGuard::close()
{
    if (_ctx.app)
        disconnect(_ctx.app, nullptr, this, nullptr);
    // Kept sends are dropped without calling their `refused` callbacks.
    _waiting.clear();
    _setConfirming(false);
}

void KeyChangeGuard::_update()
{
    const KeyTrust *trust = _trust();
    if (trust) {
        // Never the key the view was opened with once the server presents another.
        const std::optional<QString> presented = trust->presentedKey(_ctx.peer.id);
        if (presented && *presented != _ctx.peer.publicKey) {
            // The context's key is replaced, so later sending and reading use the presented key.
            _ctx.peer.publicKey = *presented;
            emit presentedKeyChanged();
        }
    }
    const bool verified = trust && trust->verified(_ctx.peer.id);
    if (_verified != verified) {
        _verified = verified;
        emit verifiedChanged();
    }
    const bool changed = trust && trust->keyChanged(_ctx.peer.id);
    if (_keyChanged == changed)
        return;
    _keyChanged = changed;
    emit keyChangedChanged();
}

QCoro::Task<> KeyChangeGuard::_lookAtFriends()
{
    const QPointer<KeyChangeGuard> self(this);
    const QPointer<AppState> app = _ctx.app;
    // A counter rather than a flag, because the look started at open and the one before the first
    // send can both be running.
    ++_looksRunning;
    co_await app->refreshFriends();
    if (!self)
        co_return;
    --_looksRunning;
    // After the chat closes, a finished look decides nothing.
    if (_ctx.open)
        _decideWhenReady();
}

void KeyChangeGuard::whenConfirmed(std::function<void()> send, std::function<void()> refused)
{
    if (!_trust()) {
        send();
        return;
    }
    _waiting.append({std::move(send), std::move(refused)});
    // A look started when the chat opened and still on its way serves as well.
    if (!_lookedBeforeSend && _looksRunning == 0)
        _lookAtFriends();
    _lookedBeforeSend = true;
    // While a look runs or the question is shown, this returns; the send runs later from
    // `_lookAtFriends` or `confirmSend`.
    _decideWhenReady();
}

void KeyChangeGuard::_decideWhenReady()
{
    if (_looksRunning > 0 || _waiting.isEmpty() || _confirming)
        return;
    const KeyTrust *trust = _trust();
    if (trust && trust->needsSendConfirmation(_ctx.peer.id)) {
        _setConfirming(true);
        return;
    }
    _sendWaiting();
}

void KeyChangeGuard::_sendWaiting()
{
    // The list is emptied before the sends run, so a send that calls `whenConfirmed` again lands
    // in a fresh list.
    const QList<WaitingSend> waiting = std::exchange(_waiting, {});
    for (const WaitingSend &w : waiting)
        w.send();
}

void KeyChangeGuard::accept()
{
    if (KeyTrust *trust = _trust())
        trust->accept(_ctx.peer.id);
}

void KeyChangeGuard::confirmSend()
{
    if (!_confirming)
        return;
    _setConfirming(false);
    if (KeyTrust *trust = _trust())
        trust->confirmSend(_ctx.peer.id);
    if (_ctx.open)
        _sendWaiting();
}

void KeyChangeGuard::cancelSend()
{
    if (!_confirming)
        return;
    _setConfirming(false);
    // Every kept send is refused together, not just the one that raised the question.
    const QList<WaitingSend> refused = std::exchange(_waiting, {});
    for (const WaitingSend &w : refused)
        if (w.refused)
            w.refused();
}

void KeyChangeGuard::_setConfirming(bool confirming)
{
    if (_confirming == confirming)
        return;
    _confirming = confirming;
    emit confirmingChanged();
}

} // namespace parlo
