// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/file_sending.h"

#include "models/file_metadata.h"
#include "services/file_streams.h"
#include "utils/errors.h"

#include <QCoreApplication>

namespace parlo {

QString fileTooLargeText()
{
    // The limit is shown in MiB with one decimal; for example, 100 MiB gives "100.0".
    const double mebibytes = double(maxFileBytes) / (1024.0 * 1024.0);
    return QCoreApplication::translate("FileSending", "文件过大，单次最多发送 %1 MB")
        .arg(mebibytes, 0, 'f', 1);
}

bool isImageFileName(const QString &name)
{
    // The extensions are matched against the lowercased name, so "A.PNG" counts as an image; only
    // the suffix is looked at.
    static const QStringList extensions{".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp"};
    const QString lower = name.toLower();
    return std::any_of(extensions.cbegin(), extensions.cend(),
                       [&](const QString &extension) { return lower.endsWith(extension); });
}

FileSender::FileSender(const MessagingService &messaging, const FileService &files, const LanService *lan,
                       const SessionData &session, std::optional<QString> ownDeviceId)
    : _messaging(messaging), _files(files), _lan(lan), _ownUserId(session.userId),
      _ownPublicKey(session.keyPair.publicBase64()), _ownDeviceId(std::move(ownDeviceId))
{
}

QCoro::Task<Message> FileSender::send(FileContent content, QString name, FileRecipient to,
                                      Progress onProgress, QPointer<CancelToken> cancelToken) const
{
    // The LAN peer is looked up before the coroutine starts.
    std::optional<LanPeer> lanPeer = _lan ? _lan->peerFor(to.userId) : std::nullopt;
    // `_send` is static and gets its own `FileSender` copy, so the running task does not refer to
    // `this`.
    return _send(*this, std::move(lanPeer), std::move(content), std::move(name), std::move(to),
                 std::move(onProgress), std::move(cancelToken));
}

QCoro::Task<Message> FileSender::_send(FileSender sender, std::optional<LanPeer> lanPeer, FileContent content,
                                       QString name, FileRecipient to, Progress onProgress,
                                       QPointer<CancelToken> cancelToken)
{
    // The size limit is checked before any key work or transfer.
    if (content.size() > maxFileBytes)
        throw ApiException(fileTooLargeText());
    const qint64 size = content.size();
    const auto report = [&onProgress](double fraction) {
        if (onProgress)
            onProgress(fraction);
    };

    if (lanPeer) {
        // Read and sealed while it is sent; should the direct transfer fail, the server's
        // route reads the file again under a key of its own.
        FileKey fileKey = co_await sender._files.newFileKey(to.publicKey);
        nlohmann::ordered_json header =
            lanTransferHeader(sender._ownUserId, sender._ownPublicKey, name, size, fileKey.encryptedFileKey);
        auto body = std::make_unique<SealingSource>(content, std::move(fileKey.key));
        // Half way while the file goes over the network, whole once the peer has it.
        report(0.5);
        bool saved = false;
        try {
            // Signed out meanwhile: nothing to go through any more but the server.
            if (sender._lan) {
                co_await sender._lan->sendFile(*lanPeer, std::move(header), std::move(body));
                saved = true;
            }
        } catch (const LanTransferFailed &) {
            // The peer does not have the file: the server takes it.
        }
        if (saved) {
            report(1.0);
            co_return co_await sender._post(name, lanFileMetadata(name, size), to);
        }
    }

    // `onProgress` is captured by value; a total of 0 reports nothing, which avoids a division by
    // zero.
    const auto onSendProgress = [onProgress](qint64 sent, qint64 total) {
        if (onProgress && total > 0)
            onProgress(double(sent) / double(total));
    };
    // On the server route the content is read and sealed again from the start.
    const FileUploadInfo uploaded = co_await sender._files.uploadEncryptedFile(
        std::move(content), name, to.publicKey, onSendProgress, std::move(cancelToken));
    co_return co_await sender._post(
        name,
        storedFileMetadata(uploaded.fileId, uploaded.encryptedFileKey, uploaded.originalName, uploaded.size),
        to);
}

QCoro::Task<Message> FileSender::_post(QString name, QString metadata, const FileRecipient &to) const
{
    // The message type comes from the file name's extension alone.
    const QString type = isImageFileName(name) ? QStringLiteral("image") : QStringLiteral("file");
    return _messaging.sendFileMessage(std::move(name), std::move(metadata), to.userId, _ownDeviceId,
                                      to.deviceId, type);
}

} // namespace parlo
