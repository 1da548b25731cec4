// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/file_service.h"

#include "crypto/crypto_errors.h"
#include "models/record_reader.h"
#include "network/cancel_token.h"
#include "services/file_streams.h"
#include "utils/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace parlo {

namespace {

// Progress through the whole file, for an answer that brings its rest from `from` on.
ApiClient::Progress fromOffset(ApiClient::Progress progress, qint64 from)
{
    if (!progress || from == 0)
        return progress;
    return [progress = std::move(progress), from](qint64 done, qint64 total) {
        progress(from + done, total > 0 ? from + total : total);
    };
}

// Partial files that a download of this process is writing: a second download of the same
// file meanwhile writes a file of its own, and keeps nothing.
QSet<QString> &partsInUse()
{
    static QSet<QString> paths;
    return paths;
}

class PartClaim {
public:
    explicit PartClaim(const QString &path)
        : _path(partsInUse().contains(path) ? path + QStringLiteral(".%1").arg(++_others) : path),
          _own(_path == path)
    {
        partsInUse().insert(_path);
    }
    ~PartClaim()
    {
        partsInUse().remove(_path);
        if (!_own)
            QFile::remove(_path);
    }
    PartClaim(const PartClaim &) = delete;
    PartClaim &operator=(const PartClaim &) = delete;

    const QString &path() const { return _path; }

private:
    static inline int _others = 0;
    QString _path;
    bool _own;
};

// The whole sealed file in the partial file at `path`: what an earlier attempt left is
// kept, and only the rest is asked for.
QCoro::Task<> fetchSealed(ApiClient *api, qint64 fileId, QString path, ApiClient::Progress onReceiveProgress)
{
    const QString url = QStringLiteral("/api/files/%1").arg(fileId);
    for (int attempt = 0;; ++attempt) {
        {
            PartialFileSink sink(path);
            const qint64 from = sink.held();
            try {
                co_await api->downloadFile(url, &sink, fromOffset(onReceiveProgress, from), from);
                co_await sink.finish();
                co_return;
            } catch (const NetworkFailure &failure) {
                // More than the file holds: what is kept is no start of it.
                if (failure.status() != 416 || attempt > 0)
                    throw;
            }
        }
        QFile::remove(path);
    }
}

} // namespace

FileService::FileService(ApiClient &api, CryptoService &crypto, const SessionData &session,
                         QString partialFolder)
    : _api(&api), _cipher(&crypto, session.keyPair), _partials(std::move(partialFolder))
{
}

QCoro::Task<FileEncryptResult> FileService::encryptFile(QByteArray bytes, QString receiverPublicKey) const
{
    return _cipher.encrypt(std::move(bytes), std::move(receiverPublicKey));
}

QCoro::Task<FileKey> FileService::newFileKey(QString receiverPublicKey) const
{
    return _cipher.newFileKey(std::move(receiverPublicKey));
}

QCoro::Task<FileUploadInfo> FileService::uploadEncryptedFile(FileContent content, QString fileName,
                                                             QString receiverPublicKey,
                                                             ApiClient::Progress onSendProgress,
                                                             QPointer<CancelToken> cancelToken) const
{
    return _upload(_api, _cipher, std::move(content), std::move(fileName), std::move(receiverPublicKey),
                   std::move(onSendProgress), std::move(cancelToken));
}

QCoro::Task<QByteArray> FileService::downloadDecryptedFile(QString encryptedFileKey, qint64 fileId,
                                                           QString peerPublicKey,
                                                           ApiClient::Progress onReceiveProgress) const
{
    return _download(_api, _cipher, _partials, std::move(encryptedFileKey), fileId, std::move(peerPublicKey),
                     std::move(onReceiveProgress));
}

QCoro::Task<QString> FileService::downloadDecryptedFileInto(QString encryptedFileKey, qint64 fileId,
                                                            QString peerPublicKey, QStringList folders,
                                                            QString name,
                                                            ApiClient::Progress onReceiveProgress) const
{
    return _downloadInto(_api, _cipher, _partials, std::move(encryptedFileKey), fileId,
                         std::move(peerPublicKey), std::move(folders), std::move(name),
                         std::move(onReceiveProgress));
}

QCoro::Task<FileUploadInfo> FileService::_upload(ApiClient *api, FileCipher cipher, FileContent content,
                                                 QString fileName, QString receiverPublicKey,
                                                 ApiClient::Progress onSendProgress,
                                                 QPointer<CancelToken> cancelToken)
{
    FileKey fileKey = co_await cipher.newFileKey(std::move(receiverPublicKey));
    // Sealed while it is sent: no encrypted copy of the whole file is made.
    const nlohmann::json reply = co_await api->uploadFile(
        QStringLiteral("/api/files"), std::make_unique<SealingSource>(content, std::move(fileKey.key)),
        QStringLiteral("encrypted.bin"), std::move(onSendProgress), std::move(cancelToken));
    const RecordReader stored(reply);
    co_return FileUploadInfo{stored.requiredInteger("fileId"), stored.requiredInteger("size"),
                             std::move(fileKey.encryptedFileKey), std::move(fileName)};
}

QCoro::Task<QByteArray> FileService::_download(ApiClient *api, FileCipher cipher, PartialDownloads partials,
                                               QString encryptedFileKey, qint64 fileId, QString peerPublicKey,
                                               ApiClient::Progress onReceiveProgress)
{
    // The key first: a file that cannot be opened is not fetched.
    OpeningSink opening(co_await cipher.openFileKey(std::move(encryptedFileKey), std::move(peerPublicKey)));
    const PartClaim part(partials.pathOf(fileId));
    co_await fetchSealed(api, fileId, part.path(), std::move(onReceiveProgress));
    // Opened only once it is all there; what does not open is not kept for another try.
    opening.start(0, QFileInfo(part.path()).size());
    opening.writeFile(part.path());
    QByteArray plaintext;
    try {
        plaintext = co_await opening.finish();
    } catch (const CryptoError &) {
        QFile::remove(part.path());
        throw;
    }
    QFile::remove(part.path());
    co_return plaintext;
}

QCoro::Task<QString> FileService::_downloadInto(ApiClient *api, FileCipher cipher, PartialDownloads partials,
                                                QString encryptedFileKey, qint64 fileId,
                                                QString peerPublicKey, QStringList folders, QString name,
                                                ApiClient::Progress onReceiveProgress)
{
    QByteArray fileKey = co_await cipher.openFileKey(std::move(encryptedFileKey), std::move(peerPublicKey));
    // The folder first: a file that no folder takes is not fetched.
    OpeningSink opening(std::move(fileKey), std::move(folders));
    const PartClaim part(partials.pathOf(fileId));
    co_await fetchSealed(api, fileId, part.path(), std::move(onReceiveProgress));
    opening.writeFile(part.path());
    QString path;
    try {
        path = co_await opening.publish(std::move(name));
    } catch (const CryptoError &) {
        QFile::remove(part.path());
        throw;
    }
    QFile::remove(part.path());
    co_return path;
}

} // namespace parlo
