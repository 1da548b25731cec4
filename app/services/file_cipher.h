// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/crypto_service.h"
#include "crypto/key_pair_data.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace parlo {

struct FileEncryptResult {
    QByteArray encrypted;     // nonce | ciphertext | tag under a fresh file key
    QString encryptedFileKey; // that file key sealed under the message key, Base64
};

// A fresh file key and its wrapped form for one peer.
struct FileKey {
    QByteArray key;
    QString encryptedFileKey;
};

// Seals files under fresh keys wrapped for a peer, and opens them again. A small value:
// copies outlive the session object that made them, so a running transfer never
// touches a dropped service.
class FileCipher {
public:
    FileCipher(CryptoService *crypto, KeyPairData own) : _crypto(crypto), _own(std::move(own)) {}

    QCoro::Task<FileEncryptResult> encrypt(QByteArray bytes, QString peerPublicKey) const;
    // For files sealed or opened piece by piece (file_streams.h).
    QCoro::Task<FileKey> newFileKey(QString peerPublicKey) const;
    QCoro::Task<QByteArray> openFileKey(QString encryptedFileKey, QString peerPublicKey) const;

private:
    QCoro::Task<QByteArray> _messageKey(QString peerPublicKey) const;

    CryptoService *_crypto;
    KeyPairData _own;
};

} // namespace parlo
