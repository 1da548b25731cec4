// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/key_pair_data.h"
#include "crypto/message_key_cache.h"
#include "crypto/primitives.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace parlo {

// All cryptography of the client: account keys, password derivation and the sealed
// boxes of texts and files. Every operation is awaited and raises the exceptions of
// crypto/crypto_errors.h; Argon2id and large payloads run on worker threads.
class CryptoService {
public:
    CryptoService() = default;
    CryptoService(const CryptoService &) = delete;
    CryptoService &operator=(const CryptoService &) = delete;

    // Argon2id of the password's UTF-8 bytes: 64 MiB, 3 passes, 4 lanes, 32 bytes.
    QCoro::Task<QByteArray> deriveMasterKey(QString password, QByteArray salt) const;
    // HKDF-SHA256 with an empty salt and the label's UTF-8 bytes as info.
    QCoro::Task<QByteArray> hkdfDerive(QByteArray inputKey, QString label) const;
    QCoro::Task<QString> computeAuthHash(QByteArray masterKey) const;

    // Sealed box: nonce (12) | ciphertext | tag (16), AES-256-GCM under a fresh nonce.
    QCoro::Task<QByteArray> aesEncrypt(QByteArray plaintext, QByteArray key) const;
    QCoro::Task<QByteArray> aesDecrypt(QByteArray sealedBox, QByteArray key) const;
    QCoro::Task<QString> aesEncryptToBase64(QByteArray plaintext, QByteArray key) const;
    QCoro::Task<QByteArray> aesDecryptFromBase64(QString text, QByteArray key) const;

    // The private key sealed under the master key's "kek" sub-key.
    QCoro::Task<QString> encryptPrivateKey(QByteArray masterKey, QByteArray privateKey) const;
    QCoro::Task<QByteArray> decryptPrivateKey(QByteArray masterKey, QString wrappedKey) const;
    QCoro::Task<KeyPairData> generateKeyPair() const;

    QCoro::Task<QByteArray> sharedSecret(KeyPairData own, QByteArray peerPublicKey) const;
    QCoro::Task<QByteArray> messageKey(QByteArray sharedSecret) const;
    // messageKey(sharedSecret(own, peerPublicKey)), remembered per key pair and peer key.
    QCoro::Task<QByteArray> messageKey(KeyPairData own, QByteArray peerPublicKey);
    // Wipes the remembered message keys; for the end of a session.
    void forgetMessageKeys();

private:
    MessageKeyCache _messageKeys;
    // Small boxes open right here, one after the other, so these are reused from one to the
    // next; what they keep is not part of the service's observable state.
    mutable crypto::BoxOpener _smallBoxes;
    mutable QByteArray _sealedScratch;
};

} // namespace parlo
