// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/api_client.h"
#include "services/file_cipher.h"
#include "services/file_content.h"
#include "services/partial_downloads.h"
#include "services/session_store.h"

#include <QPointer>

namespace parlo {

class CancelToken;

struct FileUploadInfo {
    qint64 fileId = 0;
    qint64 size = 0; // as the server reports it for the stored, encrypted file
    QString encryptedFileKey;
    QString originalName;
};

// Files through the server: the server only ever stores them encrypted. Holds no
// state of its own beyond the session's keys; its transfers survive its being dropped.
class FileService {
public:
    // `partialFolder`: the account's cache of downloads that broke off (PartialDownloads).
    FileService(ApiClient &api, CryptoService &crypto, const SessionData &session, QString partialFolder);

    QCoro::Task<FileEncryptResult> encryptFile(QByteArray bytes, QString receiverPublicKey) const;
    // A fresh file key for one receiver, for a file sealed while it is sent (SealingSource).
    QCoro::Task<FileKey> newFileKey(QString receiverPublicKey) const;
    // The file's name never reaches the server here: the part is always "encrypted.bin".
    QCoro::Task<FileUploadInfo> uploadEncryptedFile(FileContent content, QString fileName,
                                                    QString receiverPublicKey,
                                                    ApiClient::Progress onSendProgress = {},
                                                    QPointer<CancelToken> cancelToken = {}) const;
    QCoro::Task<QByteArray> downloadDecryptedFile(QString encryptedFileKey, qint64 fileId,
                                                  QString peerPublicKey,
                                                  ApiClient::Progress onReceiveProgress = {}) const;
    // Opened as it arrives into a new file of the first of `folders` that takes it, named
    // after `name` under a free name once it has verified (OpeningSink); the path.
    QCoro::Task<QString> downloadDecryptedFileInto(QString encryptedFileKey, qint64 fileId,
                                                   QString peerPublicKey, QStringList folders, QString name,
                                                   ApiClient::Progress onReceiveProgress = {}) const;
    // Drops what a download of the file that broke off had kept: the file is recalled or gone.
    void forgetPartialDownload(qint64 fileId) const { _partials.remove(fileId); }

private:
    static QCoro::Task<FileUploadInfo> _upload(ApiClient *api, FileCipher cipher, FileContent content,
                                               QString fileName, QString receiverPublicKey,
                                               ApiClient::Progress onSendProgress,
                                               QPointer<CancelToken> cancelToken);
    static QCoro::Task<QByteArray> _download(ApiClient *api, FileCipher cipher, PartialDownloads partials,
                                             QString encryptedFileKey, qint64 fileId, QString peerPublicKey,
                                             ApiClient::Progress onReceiveProgress);
    static QCoro::Task<QString> _downloadInto(ApiClient *api, FileCipher cipher, PartialDownloads partials,
                                              QString encryptedFileKey, qint64 fileId, QString peerPublicKey,
                                              QStringList folders, QString name,
                                              ApiClient::Progress onReceiveProgress);

    ApiClient *_api;
    FileCipher _cipher;
    PartialDownloads _partials;
};

} // namespace parlo
