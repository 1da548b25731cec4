// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/chat_composer.h"

#include "screens/chat/chat_history.h"
#include "screens/trust/key_change_guard.h"
#include "state/app_state.h"
#include "utils/errors.h"

namespace parlo {

ChatComposer::ChatComposer(ChatContext &context, ChatHistory &history, KeyChangeGuard &keyGuard,
                           QObject *parent)
    : QObject(parent), _ctx(context), _history(history), _keyGuard(keyGuard)
{
}

void ChatComposer::submit()
{
    const QString text = _text.trimmed();
    if (text.isEmpty() || !_ctx.app || !_ctx.app->messaging())
        return;
    // What is typed from now on is the next message.
    setText({});
    _keyGuard.whenConfirmed([this, outgoing = Outgoing{text, _burnAfterRead}] { _enqueue(outgoing); },
                            [this, text] { _putBack(text); });
}

void ChatComposer::_putBack(const QString &text)
{
    if (_text.isEmpty())
        setText(text);
}

void ChatComposer::open()
{
    if (!_ctx.app)
        return;
    DraftBook &drafts = _ctx.app->drafts();
    setText(drafts.text(_ctx.peer.conversationKey()));
    // Drafts read from the disk after the view opened, or typed in another view of
    // this conversation, fill an empty input row.
    connect(&drafts, &DraftBook::changed, this, [this, &drafts](const QString &conversation) {
        const QString key = _ctx.peer.conversationKey();
        if (_ctx.open && _text.isEmpty() && (conversation.isEmpty() || conversation == key))
            setText(drafts.text(key));
    });
}

void ChatComposer::setText(const QString &text)
{
    if (_text == text)
        return;
    _text = text;
    if (_ctx.open && _ctx.app)
        _ctx.app->drafts().setText(_ctx.peer.conversationKey(), _text);
    emit textChanged();
}

void ChatComposer::setBurnAfterRead(bool on)
{
    if (_burnAfterRead == on)
        return;
    _burnAfterRead = on;
    emit burnAfterReadChanged();
}

void ChatComposer::_enqueue(Outgoing outgoing)
{
    _outbox.append(std::move(outgoing));
    if (!_sending)
        _sendQueued();
}

QCoro::Task<> ChatComposer::_sendQueued()
{
    const QPointer<ChatComposer> self(this);
    _sending = true;
    while (!_outbox.isEmpty()) {
        co_await _send(_outbox.takeFirst());
        if (!self)
            co_return;
    }
    _sending = false;
}

QCoro::Task<> ChatComposer::_send(Outgoing outgoing)
{
    const QPointer<AppState> app = _ctx.app;
    if (!app || !app->messaging())
        co_return;
    // A copy: a sign-out meanwhile cannot pull the service from under the request.
    const MessagingService messaging = *app->messaging();
    const QPointer<ChatComposer> self(this);
    const ChatPeer peer = _ctx.peer;
    try {
        co_await messaging.sendText(peer.id, outgoing.text, peer.publicKey, app->deviceId(), peer.deviceId,
                                    outgoing.burnAfterRead);
    } catch (const std::exception &e) {
        if (!self || !_ctx.open)
            co_return;
        _putBack(outgoing.text);
        emit toast(friendlyError(e));
        co_return;
    }
    if (app)
        app->refresh();
    // The new message shows with the reload, not before; the reload's own failure shows
    // in the history and never makes the sent text look unsent.
    if (self && _ctx.open)
        co_await _history.load();
}

} // namespace parlo
