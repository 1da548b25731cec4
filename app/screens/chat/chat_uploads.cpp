// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/chat_uploads.h"

#include "network/cancel_token.h"
#include "screens/chat/chat_history.h"
#include "screens/chat/picture_loader.h"
#include "screens/trust/key_change_guard.h"
#include "state/app_state.h"
#include "utils/errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace parlo {

namespace {

// What a chosen or dropped file sends; none when it cannot be read. A picture small enough
// to be shown from memory is read whole, so that it shows as soon as it is sent; any other
// file is read a piece at a time while it is sent and is never held whole.
QCoro::Task<std::optional<FileContent>> contentOf(QString path, qint64 size)
{
    if (!QFile(path).open(QIODevice::ReadOnly))
        co_return std::nullopt;
    FileContent onDisk = FileContent::onDisk(path, size);
    if (!isImageFileName(path) || size > PictureLoader::prefetchLimit)
        co_return onDisk;
    try {
        QByteArray bytes = co_await onDisk.readAll();
        co_return FileContent(std::move(bytes));
    } catch (const ApiException &) {
        co_return std::nullopt;
    }
}

// The length of a readable file; none for a folder or what is not there.
std::optional<qint64> fileLength(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return info.size();
}

QString limitText()
{
    return QStringLiteral("%1 MB").arg(double(maxFileBytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

} // namespace

QString sentFileName(const QString &path)
{
    return QFileInfo(path).fileName().section(QLatin1Char('\\'), -1);
}

ChatUploads::ChatUploads(ChatContext &context, ChatHistory &history, PictureLoader &pictures,
                         KeyChangeGuard &keyGuard, QObject *parent)
    : QObject(parent), _ctx(context), _history(history), _pictures(pictures), _keyGuard(keyGuard)
{
}

void ChatUploads::sendChosen(const QUrl &file)
{
    _keyGuard.whenConfirmed([this, path = file.toLocalFile()] { sendChosenFile(path); });
}

void ChatUploads::sendDropped(const QList<QUrl> &items)
{
    QStringList paths;
    for (const QUrl &item : items)
        if (item.isLocalFile())
            paths << item.toLocalFile();
    if (!paths.isEmpty())
        _keyGuard.whenConfirmed([this, paths] { sendDroppedFiles(paths); });
}

void ChatUploads::cancel(double pendingId)
{
    const qint64 id = qint64(pendingId);
    if (const QPointer<CancelToken> token = _cancelTokens.take(id))
        token->cancel();
    _ctx.messages.removePending(id);
}

QCoro::Task<> ChatUploads::sendChosenFile(QString path)
{
    const std::optional<qint64> size = fileLength(path);
    if (!size)
        co_return;
    if (*size > maxFileBytes) {
        emit toast(fileTooLargeText());
        co_return;
    }
    const QPointer<ChatUploads> self(this);
    std::optional<FileContent> content = co_await contentOf(path, *size);
    if (!self)
        co_return;
    if (!content) {
        if (_ctx.open)
            emit toast(unreadableFileText());
        co_return;
    }
    QString name = sentFileName(path);
    co_await startUpload(std::move(*content), std::move(name));
}

QCoro::Task<> ChatUploads::sendDroppedFiles(QStringList paths)
{
    const QPointer<ChatUploads> self(this);
    for (const QString &path : std::as_const(paths)) {
        const QString name = sentFileName(path);
        const std::optional<qint64> size = fileLength(path);
        if (!size)
            continue; // a folder, or gone: skipped without a word
        if (*size > maxFileBytes) {
            //: A file name, then the largest size one send takes.
            emit toast(QCoreApplication::translate("ChatUploads", "%1 过大，单次最多发送 %2")
                           .arg(name, limitText()));
            continue;
        }
        std::optional<FileContent> content = co_await contentOf(path, *size);
        if (!self)
            co_return;
        if (!content)
            continue;
        co_await startUpload(std::move(*content), name);
        if (!self)
            co_return;
    }
}

QCoro::Task<> ChatUploads::startUpload(FileContent content, QString name)
{
    const qint64 id = _nextPendingId--;
    if (!_ctx.open)
        co_return;
    // Lives as long as the upload, whatever happens to the view.
    const auto token = std::make_shared<CancelToken>();
    _cancelTokens.insert(id, token.get());
    _ctx.messages.addPending({id, name, content.size(), isImageFileName(name), 0});

    const QPointer<ChatUploads> self(this);
    // An upload reports every socket write. The bubble shows the first report, then at
    // most one each progressStep, then the last: each redraw costs the sending thread.
    auto shown = std::make_shared<QElapsedTimer>();
    FileSender::Progress onProgress = [self, id, shown](double fraction) {
        if (_gone(self) || (shown->isValid() && !shown->hasExpired(progressStep.count()) && fraction < 1))
            return;
        shown->start();
        self->_ctx.messages.setPendingProgress(id, fraction);
    };
    std::optional<FileRecipient> toPeer;
    QPointer<CancelToken> cancelToken = token.get();
    co_await sendFileBytes(std::move(content), std::move(name), std::move(toPeer), std::move(onProgress),
                           std::move(cancelToken));
    if (_gone(self))
        co_return;
    _cancelTokens.remove(id);
    _ctx.messages.removePending(id);
}

QCoro::Task<bool> ChatUploads::sendFileBytes(FileContent content, QString name,
                                             std::optional<FileRecipient> to, FileSender::Progress onProgress,
                                             QPointer<CancelToken> cancelToken)
{
    const QPointer<AppState> app = _ctx.app;
    if (!app || !app->files() || !app->messaging() || !app->session())
        co_return false;
    const FileSender sender(*app->messaging(), *app->files(), app->lan(), *app->session(), app->deviceId());
    const bool forward = to.has_value();
    const FileRecipient recipient =
        to.value_or(FileRecipient{_ctx.peer.id, _ctx.peer.publicKey, _ctx.peer.deviceId});
    const QPointer<ChatUploads> self(this);
    QString error;
    try {
        const Message sent =
            co_await sender.send(content, name, recipient, std::move(onProgress), std::move(cancelToken));
        if (app)
            app->refresh();
        if (_gone(self))
            co_return true;
        if (content.inMemory())
            _pictures.cacheLocalImage(sent.id, content.bytes(), name);
        if (!forward)
            co_await _history.load();
        co_return true;
    } catch (const NetworkFailure &failure) {
        if (failure.kind() != NetworkFailure::Kind::Cancelled)
            error = friendlyError(failure);
    } catch (const std::exception &e) {
        error = friendlyError(e);
    }
    if (!error.isEmpty() && !_gone(self))
        emit toast(error);
    co_return false;
}

} // namespace parlo
