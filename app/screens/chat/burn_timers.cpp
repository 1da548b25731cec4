// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/burn_timers.h"

#include "state/app_state.h"
#include "utils/errors.h"

namespace parlo {

BurnTimers::BurnTimers(ChatContext &context, QObject *parent) : QObject(parent), _ctx(context) {}

QCoro::Task<> BurnTimers::revealMessage(qint64 messageId)
{
    MessageListModel &rows = _ctx.messages;
    const std::optional<Message> message = rows.message(messageId);
    // Only a message still waiting to burn and not yet revealed goes on; a repeated reveal of the
    // same message returns here.
    if (!message || !rows.isBurnPending(*message) || rows.isRevealed(messageId))
        co_return;
    std::optional<QString> text; // none: it cannot be decrypted
    // The history may already have decrypted it; one it marked undecryptable keeps text empty and
    // shows as failed.
    if (rows.isDecrypted(messageId)) {
        if (!rows.isUndecryptable(messageId))
            text = rows.decryptedText(messageId);
    } else {
        const MessagingService *messaging = _ctx.app ? _ctx.app->messaging() : nullptr;
        if (!messaging)
            co_return;
        const QPointer<BurnTimers> self(this);
        // The message and the peer key are copied before the await, so later changes to the
        // context cannot alter this request.
        Message sealed = *message;
        const QString peerKey = _ctx.peer.publicKey;
        try {
            text = co_await messaging->decryptText(std::move(sealed), peerKey);
        } catch (const std::exception &) {
            // Shown as failed; the timer still runs.
        }
        // After the await the view may have closed, or another reveal of the same message may have
        // finished first; in both cases this result is dropped.
        if (_gone(self) || rows.isRevealed(messageId))
            co_return;
    }
    // Nothing is shown or timed once the view has closed.
    if (!_ctx.open)
        co_return;
    if (text)
        rows.addDecrypted({{messageId, *text}});
    else
        rows.addUndecryptable({messageId});
    // Marked revealed after the text is in the model, and the timer starts only then.
    rows.setRevealed(messageId);
    _start(messageId);
}

QCoro::Task<> BurnTimers::burnMessage(qint64 messageId)
{
    // Cancelling first means a burn called directly leaves no timer behind to fire it again.
    _cancel(messageId);
    const MessagingService *messaging = _ctx.app ? _ctx.app->messaging() : nullptr;
    if (!messaging)
        co_return;
    const QPointer<BurnTimers> self(this);
    try {
        co_await messaging->burn(messageId);
    } catch (const std::exception &e) {
        if (!_gone(self))
            emit toast(friendlyError(e));
        // On failure the message stays listed and revealed, with no new timer.
        co_return;
    }
    if (!_gone(self))
        _ctx.messages.remove(messageId);
}

void BurnTimers::close()
{
    for (QTimer *timer : std::as_const(_timers)) {
        timer->stop();
        timer->deleteLater();
    }
    _timers.clear();
    // Clearing the revealed marks makes opened but unburned messages show hidden in the next view.
    _ctx.messages.clearRevealed();
}

void BurnTimers::_start(qint64 messageId)
{
    _cancel(messageId);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // burnDelay in milliseconds times the scale: 5000 ms at a scale of 0.01 gives a 50 ms timer.
    timer->setInterval(
        std::chrono::milliseconds(qint64(double(std::chrono::milliseconds(burnDelay).count()) * _timeScale)));
    // The timer is a child of this object, so it cannot fire after this object is gone.
    connect(timer, &QTimer::timeout, this, [this, messageId] { burnMessage(messageId); });
    _timers.insert(messageId, timer);
    timer->start();
}

void BurnTimers::_cancel(qint64 messageId)
{
    // Deleted later: this may run inside the timer's own timeout.
    if (QTimer *timer = _timers.take(messageId)) {
        timer->stop();
        timer->deleteLater();
    }
}

} // namespace parlo
