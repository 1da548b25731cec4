// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/chat_history.h"

#include "state/app_state.h"
#include "utils/errors.h"

#include <algorithm>
#include <utility>

namespace parlo {

ChatHistory::ChatHistory(ChatContext &context, QObject *parent) : QObject(parent), _ctx(context)
{
    // Two timers: a repeating probe that asks whether the server has something newer, and a
    // single-shot reload that gathers bursts of chat events into one load.
    _syncTimer.setInterval(probeInterval);
    connect(&_syncTimer, &QTimer::timeout, this, [this] { syncIfNewer(); });
    _reloadTimer.setSingleShot(true);
    _reloadTimer.setInterval(reloadDelay);
    connect(&_reloadTimer, &QTimer::timeout, this, [this] {
        // A reload that fires after the view closed does nothing.
        if (_ctx.open)
            load();
    });
    // When a file message is withdrawn, any partial download of that file is dropped too.
    connect(&_ctx.messages, &MessageListModel::fileWithdrawn, this, [this](qint64 fileId) {
        if (_ctx.app && _ctx.app->files())
            _ctx.app->files()->forgetPartialDownload(fileId);
    });
}

void ChatHistory::open()
{
    // The connection is kept so close removes exactly this one.
    if (_ctx.app)
        _events = connect(_ctx.app, &AppState::chatEvents, this, &ChatHistory::_onChatEvent);
    _syncTimer.start();
}

void ChatHistory::close()
{
    // After this, no event or timer starts a new load; loads already running check _ctx.open
    // themselves.
    disconnect(_events);
    _syncTimer.stop();
    _reloadTimer.stop();
}

const MessagingService *ChatHistory::_messaging() const
{
    return _ctx.app ? _ctx.app->messaging() : nullptr;
}

void ChatHistory::_onChatEvent(qint64 peerId)
{
    // An event for this peer, or one carrying -1, which every open chat takes as its own.
    if (peerId == _ctx.peer.id || peerId == -1)
        _scheduleReload();
}

void ChatHistory::_scheduleReload()
{
    // Restarting a running single-shot timer pushes it back, so several events within reloadDelay
    // lead to one load.
    _reloadTimer.start();
}

QCoro::Task<> ChatHistory::load()
{
    // A load asked for while one runs is only remembered; the running one starts one more when it
    // ends, so any number of requests meanwhile collapse into one.
    if (_loading) {
        _reloadPending = true;
        co_return;
    }
    _setLoading(true);
    const MessagingService *messaging = _messaging();
    if (!messaging) {
        _setLoading(false);
        co_return;
    }
    const QPointer<ChatHistory> self(this);
    // The peer and this device's id are copied before the await.
    const ChatPeer peer = _ctx.peer;
    const std::optional<QString> myDeviceId = _ctx.app->deviceId();
    std::optional<QList<Message>> page;
    QString error;
    try {
        page = co_await messaging->getHistory(peer.id, peer.deviceId, myDeviceId, pageSize);
    } catch (const std::exception &e) {
        error = friendlyError(e);
    }
    if (!self)
        co_return;
    if (!_ctx.open) {
        // Set directly, without the signal; a pending reload is left as it is but never runs.
        _loading = false; // closed: nothing is drawn any more
        co_return;
    }
    if (page) {
        // A newest page that is not full is the whole conversation.
        if (page->size() < pageSize)
            _setAtBeginning(true);
        _applyPage(std::move(*page));
        // Decryption is started but not awaited; the loaded signal goes out before any text opens.
        _decryptAll();
        emit loaded();
    } else {
        // What is held stays, and merges with the next successful load.
        _setInitialLoading(false);
        // The error shows next to what is already held.
        _setLoadError(error);
    }
    _setLoading(false);
    if (_reloadPending) {
        _reloadPending = false;
        // Not awaited: the follow-up load runs on its own.
        load();
    }
}

QCoro::Task<> ChatHistory::loadEarlier()
{
    const MessagingService *messaging = _messaging();
    const QList<Message> &held = _ctx.messages.messages();
    // Needs an open view, a finished first load, no other earlier-page request, more to fetch, and
    // at least one held message to serve as the cursor.
    if (!_ctx.open || _initialLoading || _loadingEarlier || _atBeginning || held.isEmpty() || !messaging)
        co_return;
    _setLoadingEarlier(true);
    const QPointer<ChatHistory> self(this);
    const ChatPeer peer = _ctx.peer;
    // The first held message is taken as the oldest, and its id bounds the older page.
    const qint64 oldest = held.first().id;
    std::optional<QList<Message>> page;
    try {
        page = co_await messaging->getHistory(peer.id, peer.deviceId, _ctx.app->deviceId(), pageSize, oldest);
    } catch (const std::exception &) {
        // The reader reaching the top again asks again.
    }
    if (_gone(self)) {
        // The object may still exist with the view closed; only the flag is reset, without a
        // signal.
        if (self)
            self->_loadingEarlier = false; // closed: nothing is drawn any more
        co_return;
    }
    if (page) {
        // A server that does not know the parameter answers the newest page again:
        // nothing older came, and asking again would bring nothing either.
        page->removeIf([oldest](const Message &m) { return m.id >= oldest; });
        // A page shortened by the filter also counts as the beginning.
        if (page->size() < pageSize)
            _setAtBeginning(true);
        // An empty page changes nothing and emits no loaded.
        if (!page->isEmpty()) {
            _applyPage(std::move(*page));
            _decryptAll();
            emit loaded();
        }
    }
    _setLoadingEarlier(false);
}

void ChatHistory::_applyPage(QList<Message> page)
{
    std::reverse(page.begin(), page.end()); // the server sends the newest first
    _ctx.messages.merge(page);
    // Any successful page ends the first load and clears the load error.
    _setInitialLoading(false);
    _setLoadError({});
}

QCoro::Task<> ChatHistory::_decryptAll()
{
    QList<Message> pending;
    // Only text messages that are not recalled and not yet decrypted are queued.
    for (const Message &m : _ctx.messages.messages())
        if (m.type == QLatin1String("text") && !m.isRecalled() && !_ctx.messages.isDecrypted(m.id))
            pending << m;
    // The task is returned, so a caller that does not await it lets it run on.
    return _decrypt(std::move(pending));
}

QCoro::Task<> ChatHistory::retryFailed()
{
    QList<Message> pending;
    for (const Message &m : _ctx.messages.messages())
        if (_ctx.messages.isUndecryptable(m.id) && !m.isRecalled())
            pending << m;
    // One that fails again stays as it is shown.
    return _decrypt(std::move(pending));
}

QCoro::Task<> ChatHistory::_decrypt(QList<Message> pending)
{
    const QPointer<ChatHistory> self(this);
    // What was sealed before a friend's key changed opens with a key the friend had then.
    // The key that opened the last message is tried first: its neighbours most likely need it.
    QStringList keys{_ctx.peer.publicKey};
    if (_ctx.app && !_ctx.peer.isOwnDevice)
        keys += _ctx.app->keyTrust().earlierKeys(_ctx.peer.id);
    // removeDuplicates keeps the first occurrence, so the current key stays first.
    keys.removeDuplicates();
    QList<std::pair<qint64, QString>> opened;
    QList<qint64> failed;
    for (const Message &message : std::as_const(pending)) {
        std::optional<QString> text;
        // Tries the keys in order and stops at the first that opens the message.
        for (qsizetype i = 0; i < keys.size() && !text; ++i) {
            // Checked before every attempt, since each await can outlast the view.
            if (_gone(self))
                co_return;
            const MessagingService *messaging = _messaging();
            if (!messaging)
                co_return;
            try {
                text = co_await messaging->decryptText(message, keys.at(i));
                // The key that worked moves to the front: with keys A, B, C and a message that
                // opens with C, the list becomes C, A, B and the next message tries C first.
                keys.move(i, 0);
            } catch (const std::exception &) {
                // the next key, if any
            }
        }
        if (text)
            opened.emplaceBack(message.id, *text);
        else
            failed << message.id;
        // Results reach the model in batches of decryptBatch, so a long history shows progress
        // without one update per message.
        if (opened.size() + failed.size() == decryptBatch) {
            if (_gone(self))
                co_return;
            // std::exchange hands over the batch and leaves both lists empty for the next one.
            _ctx.messages.addDecrypted(std::exchange(opened, {}));
            _ctx.messages.addUndecryptable(std::exchange(failed, {}));
        }
    }
    if (_gone(self))
        co_return;
    // The remainder after the last full batch, possibly empty.
    _ctx.messages.addDecrypted(opened);
    _ctx.messages.addUndecryptable(failed);
}

QCoro::Task<> ChatHistory::syncIfNewer()
{
    const MessagingService *messaging = _messaging();
    // No probe runs until the first load has ended.
    if (!_ctx.open || _initialLoading || !messaging)
        co_return;
    const QPointer<ChatHistory> self(this);
    const ChatPeer peer = _ctx.peer;
    const std::optional<QString> myDeviceId = _ctx.app->deviceId();
    try {
        // A page of one message: only the server's newest is asked for.
        const QList<Message> newest = co_await messaging->getHistory(peer.id, peer.deviceId, myDeviceId, 1);
        if (_gone(self))
            co_return;
        const QList<Message> &held = _ctx.messages.messages();
        const std::optional<qint64> serverNewest =
            newest.isEmpty() ? std::nullopt : std::optional(newest.first().id);
        const std::optional<qint64> heldNewest =
            held.isEmpty() ? std::nullopt : std::optional(held.last().id);
        // Any difference in the newest id triggers a full load, including the server having none
        // while some are held: held newest 90 against server newest 92 reloads.
        if (serverNewest != heldNewest)
            co_await load();
    } catch (const std::exception &) {
        // A probe that fails says nothing; the next one tries again.
    }
}

void ChatHistory::_setLoading(bool loading)
{
    // Each setter emits only on a real change, so the view is not redrawn for repeated values.
    if (_loading == loading)
        return;
    _loading = loading;
    emit loadingChanged();
}

void ChatHistory::_setInitialLoading(bool initialLoading)
{
    if (_initialLoading == initialLoading)
        return;
    _initialLoading = initialLoading;
    emit initialLoadingChanged();
}

void ChatHistory::_setLoadingEarlier(bool loading)
{
    if (_loadingEarlier == loading)
        return;
    _loadingEarlier = loading;
    emit loadingEarlierChanged();
}

void ChatHistory::_setAtBeginning(bool atBeginning)
{
    if (_atBeginning == atBeginning)
        return;
    _atBeginning = atBeginning;
    emit atBeginningChanged();
}

void ChatHistory::_setLoadError(const QString &error)
{
    if (_loadError == error)
        return;
    _loadError = error;
    emit loadErrorChanged();
}

} // namespace parlo
