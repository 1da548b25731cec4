// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/crypto_service.h"

#include "crypto/base64.h"
#include "crypto/primitives.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>

namespace parlo {
namespace {

using Work = std::function<QByteArray()>;

// Sealing or opening this much takes well under a millisecond; beyond it, a worker
// thread keeps the window responsive.
constexpr qsizetype largePayload = qsizetype(1) << 20;

// What a worker hands back: QtConcurrent would wrap our exceptions in its own type.
struct Outcome {
    // Holds the work's result when it returned normally; it stays empty when error is set.
    QByteArray value;
    std::exception_ptr error;
};

// The exception is caught inside the worker and stored, so it crosses the thread boundary with its
// own type intact.
QFuture<Outcome> startOnWorker(Work work)
{
    return QtConcurrent::run([work = std::move(work)] {
        Outcome outcome;
        try {
            outcome.value = work();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
}

QCoro::Task<QByteArray> valueOf(QFuture<Outcome> future)
{
    // Resumes once the worker has finished. A captured exception, for example
    // CryptoAuthenticationError, is rethrown here on the awaiting side as its original type.
    const Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.value;
}

// Not a coroutine itself, nor are its callers: built with g++ 12, a coroutine that moved its
// parameter into a lambda within a co_await expression destroyed the moved value twice.
QCoro::Task<QByteArray> runOnWorker(Work work)
{
    return valueOf(startOnWorker(std::move(work)));
}

using Operation = QByteArray (*)(const QByteArray &data, const QByteArray &key);

// Data and key are taken by value, so the task owns them. Any exception thrown by the operation is
// stored in the task and raised where the task is awaited.
QCoro::Task<QByteArray> runHere(Operation operation, QByteArray data, QByteArray key)
{
    co_return operation(data, key);
}

// Runs a seal where it belongs: on a worker for a large payload, else right here.
QCoro::Task<QByteArray> runSized(Operation operation, QByteArray data, QByteArray key)
{
    // With 1 MiB as the limit, a 1,048,575-byte payload is handled right here, while one of
    // 1,048,576 bytes goes to a worker.
    if (data.size() < largePayload)
        return runHere(operation, std::move(data), std::move(key));
    return runOnWorker(
        [operation, data = std::move(data), key = std::move(key)] { return operation(data, key); });
}

// Every small box goes through the service's one opener, which keeps its cipher context and last
// key from one box to the next.
QCoro::Task<QByteArray> openHere(crypto::BoxOpener &opener, QByteArray sealedBox, QByteArray key)
{
    co_return opener.open(sealedBox, key);
}

QByteArray sealWithFreshNonce(const QByteArray &plaintext, const QByteArray &key)
{
    // Each seal draws a new random nonce, so callers never choose one, and sealing the same
    // plaintext twice under one key gives different boxes.
    return crypto::sealAesGcm(plaintext, key, crypto::randomBytes(crypto::nonceSize));
}

QByteArray kekOf(const QByteArray &masterKey)
{
    // The key that wraps private keys comes from the master key under the "kek" label, apart from
    // the "auth" and "msg" derivations.
    return crypto::hkdfSha256(masterKey, QByteArrayLiteral("kek"));
}

} // namespace

QCoro::Task<QByteArray> CryptoService::deriveMasterKey(QString password, QByteArray salt) const
{
    // Argon2id always runs on a worker, whatever the sizes of the password and salt.
    return runOnWorker([password = std::move(password), salt = std::move(salt)] {
        return crypto::argon2id({.password = password.toUtf8(), .salt = salt});
    });
}

QCoro::Task<QByteArray> CryptoService::hkdfDerive(QByteArray inputKey, QString label) const
{
    // HKDF runs right on the calling thread; the task only carries the result or the exception.
    co_return crypto::hkdfSha256(inputKey, label.toUtf8());
}

QCoro::Task<QString> CryptoService::computeAuthHash(QByteArray masterKey) const
{
    // The result is derived under the "auth" label, so it differs from the "kek" sub-key of the
    // same master key.
    co_return encodeBase64(crypto::hkdfSha256(masterKey, QByteArrayLiteral("auth")));
}

QCoro::Task<QByteArray> CryptoService::aesEncrypt(QByteArray plaintext, QByteArray key) const
{
    return runSized(sealWithFreshNonce, std::move(plaintext), std::move(key));
}

QCoro::Task<QByteArray> CryptoService::aesDecrypt(QByteArray sealedBox, QByteArray key) const
{
    // Small boxes open on the shared _smallBoxes here. Large ones open on a worker with a context
    // of their own, so the shared opener is only ever used on this thread.
    if (sealedBox.size() < largePayload)
        return openHere(_smallBoxes, std::move(sealedBox), std::move(key));
    return runOnWorker(
        [data = std::move(sealedBox), key = std::move(key)] { return crypto::openAesGcm(data, key); });
}

QCoro::Task<QString> CryptoService::aesEncryptToBase64(QByteArray plaintext, QByteArray key) const
{
    co_return encodeBase64(co_await aesEncrypt(std::move(plaintext), std::move(key)));
}

QCoro::Task<QByteArray> CryptoService::aesDecryptFromBase64(QString text, QByteArray key) const
{
    // The decoded size is estimated from the text length. For example, 1,398,104 characters give
    // 1,398,104 / 4 × 3 = 1,048,578 bytes, which is at least 1 MiB, so the text is decoded into a
    // fresh buffer and opened on a worker.
    if (text.size() / 4 * 3 >= largePayload)
        co_return co_await aesDecrypt(decodeBase64(text), std::move(key));
    // A smaller text is decoded into the reused scratch buffer and opened in place, so no new
    // buffer is needed per message. The next call overwrites the scratch.
    decodeBase64Into(text, _sealedScratch);
    co_return _smallBoxes.open(_sealedScratch, key);
}

QCoro::Task<QString> CryptoService::encryptPrivateKey(QByteArray masterKey, QByteArray privateKey) const
{
    // A private key of the wrong size raises CryptoArgumentError before any sub-key is derived.
    crypto::requireSize(privateKey, crypto::keySize, "private key");
    QByteArray kek = kekOf(masterKey);
    // Wipes the derived sub-key when the coroutine ends, whether it returns or throws.
    const crypto::WipeGuard wipeKek(kek);
    co_return encodeBase64(sealWithFreshNonce(privateKey, kek));
}

QCoro::Task<QByteArray> CryptoService::decryptPrivateKey(QByteArray masterKey, QString wrappedKey) const
{
    // Damaged Base64 raises CryptoFormatError before any key is derived. A wrong master key raises
    // CryptoAuthenticationError when the box is opened.
    const QByteArray sealedBox = decodeBase64(wrappedKey);
    QByteArray kek = kekOf(masterKey);
    const crypto::WipeGuard wipeKek(kek);
    co_return crypto::openAesGcm(sealedBox, kek);
}

QCoro::Task<KeyPairData> CryptoService::generateKeyPair() const
{
    // The random seed is clamped first, and the public key is computed from the clamped value, so
    // the two halves always match.
    const QByteArray privateKey = crypto::clampPrivateKey(crypto::randomBytes(crypto::keySize));
    co_return KeyPairData{privateKey, crypto::x25519PublicKey(privateKey)};
}

QCoro::Task<QByteArray> CryptoService::sharedSecret(KeyPairData own, QByteArray peerPublicKey) const
{
    // The own public key is passed so that the pair is loaded as given. An empty public key, or
    // one of another size, makes x25519 load the private key alone.
    co_return crypto::x25519(own.privateKey, peerPublicKey, own.publicKey);
}

QCoro::Task<QByteArray> CryptoService::messageKey(QByteArray sharedSecret) const
{
    co_return crypto::hkdfSha256(sharedSecret, QByteArrayLiteral("msg"));
}

QCoro::Task<QByteArray> CryptoService::messageKey(KeyPairData own, QByteArray peerPublicKey)
{
    // Checked before the lookup, so that malformed keys fail as they would uncached.
    crypto::requireSize(own.privateKey, crypto::keySize, "X25519 private key");
    crypto::requireSize(peerPublicKey, crypto::keySize, "peer public key");
    // The cache also compares the own private key, so keys derived for one account are never
    // handed to another.
    if (auto cached = _messageKeys.find(own.privateKey, peerPublicKey))
        co_return *cached;
    QByteArray secret = crypto::x25519(own.privateKey, peerPublicKey, own.publicKey);
    // The raw shared secret is wiped as soon as the message key has been derived; only the derived
    // key is kept in the cache.
    const crypto::WipeGuard wipeSecret(secret);
    const QByteArray key = crypto::hkdfSha256(secret, QByteArrayLiteral("msg"));
    _messageKeys.insert(own.privateKey, peerPublicKey, key);
    co_return key;
}

void CryptoService::forgetMessageKeys()
{
    _messageKeys.clear();
    // Also drops the cipher context and the key copy that the small-box opener kept from its last
    // box.
    _smallBoxes.forget();
}

} // namespace parlo
