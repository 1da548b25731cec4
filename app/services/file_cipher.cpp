// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/file_cipher.h"

#include "crypto/base64.h"
#include "crypto/primitives.h"

namespace parlo {

namespace {
constexpr int fileKeySize = 32;
}

QCoro::Task<QByteArray> FileCipher::_messageKey(QString peerPublicKey) const
{
    // The message key comes from the own key pair and the decoded peer key; a peer key that is not
    // valid Base64 throws here.
    co_return co_await _crypto->messageKey(_own, decodeBase64(peerPublicKey));
}

QCoro::Task<FileKey> FileCipher::newFileKey(QString peerPublicKey) const
{
    const QByteArray messageKey = co_await _messageKey(std::move(peerPublicKey));
    // A fresh 32-byte random file key; its wrapped form is filled in next.
    FileKey fileKey{crypto::randomBytes(fileKeySize), {}};
    // The file key is sealed under the message key shared with this peer.
    fileKey.encryptedFileKey = co_await _crypto->aesEncryptToBase64(fileKey.key, messageKey);
    co_return fileKey;
}

QCoro::Task<QByteArray> FileCipher::openFileKey(QString encryptedFileKey, QString peerPublicKey) const
{
    const QByteArray messageKey = co_await _messageKey(std::move(peerPublicKey));
    // This uses the same derivation as `newFileKey`, so it opens only with the peer key the file
    // key was wrapped for.
    co_return co_await _crypto->aesDecryptFromBase64(std::move(encryptedFileKey), messageKey);
}

QCoro::Task<FileEncryptResult> FileCipher::encrypt(QByteArray bytes, QString peerPublicKey) const
{
    // The key first: a bad peer key fails before a large file is sealed.
    const FileKey fileKey = co_await newFileKey(std::move(peerPublicKey));
    FileEncryptResult result;
    // The bytes are sealed under the raw file key; only its wrapped form goes into the result.
    result.encrypted = co_await _crypto->aesEncrypt(std::move(bytes), fileKey.key);
    result.encryptedFileKey = fileKey.encryptedFileKey;
    co_return result;
}

} // namespace parlo
