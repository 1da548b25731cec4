// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/message_actions.h"

#include "models/file_metadata.h"
#include "screens/chat/chat_history.h"
#include "services/file_sending.h"
#include "state/app_state.h"
#include "ui/clipboard.h"
#include "utils/errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace parlo {
namespace {

// Shared by copying and text forwarding when no decrypted text is held for the message.
QString notDecryptedText()
{
    return QCoreApplication::translate("MessageActions", "内容尚未解密完成");
}

// Builds one menu row; danger defaults to false, and only the recall row passes true.
QVariantMap entry(const QString &value, const QString &label, const QString &icon, bool danger = false)
{
    return {{QStringLiteral("value"), value},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("danger"), danger}};
}

} // namespace

MessageActions::MessageActions(ChatContext &context, ChatHistory &history, QObject *parent)
    : QObject(parent), _ctx(context), _history(history)
{
}

// Example: a peer's decrypted text gives copy, forward; one's own image gives forward, recall; a
// peer's text that failed to decrypt gives copy only.
QVariantList MessageActions::menuEntries(double messageId) const
{
    const std::optional<Message> message = _ctx.messages.message(qint64(messageId));
    // An id the model does not hold also gives an empty menu.
    if (!message || message->isRecalled())
        return {};
    QVariantList entries;
    const bool text = message->type == QLatin1String("text");
    if (text)
        entries << entry(QStringLiteral("copy"), QCoreApplication::translate("MessageActions", "复制"),
                         QStringLiteral("content_copy"));
    // The failure marker of a text that could not be decrypted is no message to send on.
    if (!text || !_ctx.messages.isUndecryptable(message->id))
        entries << entry(QStringLiteral("forward"), QCoreApplication::translate("MessageActions", "转发"),
                         QStringLiteral("forward"));
    if (_ctx.messages.ownership().isMine(*message))
        entries << entry(QStringLiteral("recall"), QCoreApplication::translate("MessageActions", "撤回"),
                         QStringLiteral("undo"), true);
    return entries;
}

void MessageActions::choose(const QString &value, double messageId)
{
    // Once the view has closed, picks from a menu still on screen are ignored.
    if (!_ctx.open)
        return;
    if (value == QLatin1String("copy"))
        copy(messageId);
    else if (value == QLatin1String("forward"))
        emit forwardRequested(messageId);
    else if (value == QLatin1String("recall"))
        recall(messageId);
}

void MessageActions::copy(double messageId)
{
    // A burn-after-read text copies as it was decrypted, opened or not; one that
    // could not be decrypted copies what its bubble says.
    const QString text = _ctx.messages.isUndecryptable(qint64(messageId))
                             ? MessageListModel::undecryptableText()
                             : _ctx.messages.decryptedText(qint64(messageId));
    // Empty text covers a message whose decryption has not finished, so nothing reaches the
    // clipboard.
    if (text.isEmpty()) {
        emit toast(notDecryptedText());
        return;
    }
    copyToClipboard(text);
    emit toast(QCoreApplication::translate("MessageActions", "已复制"));
}

QCoro::Task<> MessageActions::recallMessage(qint64 messageId)
{
    // Without app state or a messaging service, the recall does nothing and shows no notice.
    const MessagingService *messaging = _ctx.app ? _ctx.app->messaging() : nullptr;
    if (!messaging)
        co_return;
    const QPointer<MessageActions> self(this);
    // The app is guarded on its own: its app-wide refresh still runs after this view closed, while
    // the toast and the reload need the view open.
    const QPointer<AppState> app = _ctx.app;
    try {
        co_await messaging->recall(messageId);
    } catch (const std::exception &e) {
        if (!_gone(self))
            emit toast(friendlyError(e));
        co_return;
    }
    if (app)
        app->refresh();
    if (!_gone(self))
        co_await _history.load();
}

QCoro::Task<> MessageActions::forwardMessage(qint64 messageId, ForwardTarget target)
{
    // Starting a new forward drops any earlier one that is still waiting for confirmation.
    _waitingForward.reset();
    // A target with a device id skips the key check; so does a missing app state, in which case
    // _send finds no app and returns.
    if (target.deviceId || !_ctx.app) {
        co_await _send(messageId, std::move(target));
        co_return;
    }
    const QPointer<MessageActions> self(this);
    // Friends are fetched again so that the trust checks below see the keys the server holds now.
    co_await _ctx.app->refreshFriends();
    if (_gone(self))
        co_return;
    KeyTrust &trust = _ctx.app->keyTrust();
    // The key the server presents now replaces the one the picker supplied, so the forward is
    // sealed for it.
    if (const std::optional<QString> presented = trust.presentedKey(target.peerId))
        target.publicKey = *presented;
    // The forward is parked until confirmForward, cancelForward or the next forward settles it.
    if (trust.needsSendConfirmation(target.peerId)) {
        _waitingForward.emplace(messageId, std::move(target));
        emit forwardConfirmationRequested();
        co_return;
    }
    co_await _send(messageId, std::move(target));
}

void MessageActions::confirmForward()
{
    // Taken out before anything else, so a second confirmation finds nothing and sends nothing.
    std::optional<std::pair<qint64, ForwardTarget>> waiting = std::exchange(_waitingForward, std::nullopt);
    if (!waiting || !_ctx.open || !_ctx.app)
        return;
    // Accepts the changed key for sending before the send starts.
    _ctx.app->keyTrust().confirmSend(waiting->second.peerId);
    // The task is started and not awaited; it reports on its own through toast.
    _send(waiting->first, std::move(waiting->second));
}

QCoro::Task<> MessageActions::_send(qint64 messageId, ForwardTarget target)
{
    // Looked up again by id, so a message that left the model in the meantime is not forwarded.
    const std::optional<Message> message = _ctx.messages.message(messageId);
    if (!message || !_ctx.app || !_ctx.app->messaging())
        co_return;
    // A copy of its own, because the model may change while the sends below are awaited.
    Message original = *message;
    const QPointer<MessageActions> self(this);
    const QPointer<AppState> app = _ctx.app;
    bool sent = false;
    try {
        if (original.type == QLatin1String("text"))
            sent = co_await _forwardText(original.id, target);
        else
            sent = co_await _forwardFile(std::move(original), target);
    } catch (const std::exception &e) {
        if (!_gone(self))
            emit toast(friendlyError(e));
        co_return;
    }
    // The app refresh follows a completed send even if this view closed; the toast needs the view
    // open.
    if (sent && app)
        app->refresh();
    if (sent && !_gone(self))
        emit toast(QCoreApplication::translate("MessageActions", "已转发给 %1").arg(target.name));
}

QCoro::Task<bool> MessageActions::_forwardText(qint64 messageId, ForwardTarget target)
{
    const QString text = _ctx.messages.decryptedText(messageId);
    if (text.isEmpty()) {
        emit toast(notDecryptedText());
        co_return false;
    }
    // The forward goes out from this device; target.deviceId stays empty for a friend.
    const std::optional<QString> ownDevice = _ctx.app->deviceId();
    // Never burn-after-read, whatever the original was.
    co_await _ctx.app->messaging()->sendText(target.peerId, text, target.publicKey, ownDevice,
                                             target.deviceId);
    co_return true;
}

QCoro::Task<bool> MessageActions::_forwardFile(Message message, ForwardTarget target)
{
    const AppState *app = _ctx.app;
    // With no file service or no session, nothing is sent and no notice is shown.
    if (!app->files() || !app->session())
        co_return false;
    const FileMetadata metadata = FileMetadata::read(message.metadata);
    // A file sent over the local network was never stored on the server.
    if (!metadata.fileId || !metadata.encryptedFileKey) {
        emit toast(QCoreApplication::translate("MessageActions", "该文件没有可转发的副本"));
        co_return false;
    }
    emit toast(QCoreApplication::translate("MessageActions", "正在转发…"));
    // Everything the sending needs is taken now: a sign-out meanwhile cannot pull it away.
    const FileService files = *app->files();
    const FileSender sender(*app->messaging(), files, app->lan(), *app->session(), app->deviceId());
    const FileRecipient to{target.peerId, target.publicKey, target.deviceId};
    // The original name from the metadata, or else the message content, names both the downloaded
    // copy and the file sent.
    const QString name = metadata.originalName.value_or(message.content);
    // The file key was wrapped for the two parties of this conversation.
    const QString peerKey = _ctx.peer.publicKey;
    // Through a file of its own, opened as it arrives and sealed again as it is read: a
    // large file is never held whole in memory. The folder goes when the forward ends.
    const QTemporaryDir staging;
    const QString path = co_await files.downloadDecryptedFileInto(
        *metadata.encryptedFileKey, *metadata.fileId, peerKey, QStringList(staging.path()), name);
    // The size is read from the downloaded file on disk, and the file is sent from there.
    co_await sender.send(FileContent::onDisk(path, QFileInfo(path).size()), name, to);
    co_return true;
}

} // namespace parlo
