// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/file_service.h"

#include "models/record_reader.h"
#include "network/cancel_token.h"
#include "services/file_streams.h"

namespace parlo {

FileService::FileService(ApiClient &api, CryptoService &crypto, const SessionData &session)
    : _api(&api), _cipher(&crypto, session.keyPair)
{
}

QCoro::Task<FileEncryptResult> FileService::encryptFile(QByteArray bytes, QString receiverPublicKey) const
{
    return _cipher.encrypt(std::move(bytes), std::move(receiverPublicKey));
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
    return _download(_api, _cipher, std::move(encryptedFileKey), fileId, std::move(peerPublicKey),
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

QCoro::Task<QByteArray> FileService::_download(ApiClient *api, FileCipher cipher, QString encryptedFileKey,
                                               qint64 fileId, QString peerPublicKey,
                                               ApiClient::Progress onReceiveProgress)
{
    // The key first, so that the file is opened while it arrives.
    OpeningSink opening(co_await cipher.openFileKey(std::move(encryptedFileKey), std::move(peerPublicKey)));
    co_await api->downloadFile(QStringLiteral("/api/files/%1").arg(fileId), &opening,
                               std::move(onReceiveProgress));
    co_return co_await opening.finish();
}

} // namespace parlo
