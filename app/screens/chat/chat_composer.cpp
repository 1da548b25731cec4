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
    if (!_text.trimmed().isEmpty())
        _keyGuard.whenConfirmed([this] { send(); });
}

void ChatComposer::setText(const QString &text)
{
    if (_text == text)
        return;
    _text = text;
    emit textChanged();
}

void ChatComposer::setBurnAfterRead(bool on)
{
    if (_burnAfterRead == on)
        return;
    _burnAfterRead = on;
    emit burnAfterReadChanged();
}

QCoro::Task<> ChatComposer::send()
{
    const QString text = _text.trimmed();
    const MessagingService *messaging = _ctx.app ? _ctx.app->messaging() : nullptr;
    if (text.isEmpty() || !messaging)
        co_return;
    setText({});
    const QPointer<ChatComposer> self(this);
    const ChatPeer peer = _ctx.peer;
    const std::optional<QString> ownDevice = _ctx.app->deviceId();
    QString error;
    try {
        co_await messaging->sendText(peer.id, text, peer.publicKey, ownDevice, peer.deviceId, _burnAfterRead);
        if (!self || !_ctx.open)
            co_return;
        // The new message shows with the reload, not before.
        co_await _history.load();
        if (!self || !_ctx.open)
            co_return;
        error = _history.loadError();
    } catch (const std::exception &e) {
        error = friendlyError(e);
    }
    if (error.isEmpty() || !self || !_ctx.open)
        co_return;
    if (_text.isEmpty())
        setText(text);
    emit toast(error);
}

} // namespace parlo
