#include "screens/trust/key_change_guard.h"

#include "state/app_state.h"

namespace parlo {

KeyChangeGuard::KeyChangeGuard(ChatContext &context, QObject *parent) : QObject(parent), _ctx(context) {}

KeyTrust *KeyChangeGuard::_trust() const
{
    return _ctx.app && !_ctx.peer.isOwnDevice ? &_ctx.app->keyTrust() : nullptr;
}

void KeyChangeGuard::open()
{
    if (_ctx.app)
        connect(_ctx.app, &AppState::changed, this, &KeyChangeGuard::_update);
    _update();
}

void KeyChangeGuard::close()
{
    if (_ctx.app)
        disconnect(_ctx.app, nullptr, this, nullptr);
    _setPending({});
}

void KeyChangeGuard::_update()
{
    const KeyTrust *trust = _trust();
    const bool changed = trust && trust->keyChanged(_ctx.peer.id);
    if (_keyChanged == changed)
        return;
    _keyChanged = changed;
    emit keyChangedChanged();
}

void KeyChangeGuard::whenConfirmed(std::function<void()> send)
{
    const KeyTrust *trust = _trust();
    if (trust && trust->needsSendConfirmation(_ctx.peer.id))
        _setPending(std::move(send));
    else
        send();
}

void KeyChangeGuard::accept()
{
    if (KeyTrust *trust = _trust())
        trust->accept(_ctx.peer.id);
}

void KeyChangeGuard::confirmSend()
{
    const std::function<void()> send = _pending;
    _setPending({});
    if (KeyTrust *trust = _trust())
        trust->confirmSend(_ctx.peer.id);
    if (send && _ctx.open)
        send();
}

void KeyChangeGuard::cancelSend()
{
    _setPending({});
}

void KeyChangeGuard::_setPending(std::function<void()> send)
{
    const bool was = confirming();
    _pending = std::move(send);
    if (was != confirming())
        emit confirmingChanged();
}

} // namespace parlo
