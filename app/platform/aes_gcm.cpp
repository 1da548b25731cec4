// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/aes_gcm.h"

#include "platform/storage_error.h"

#include <QCoreApplication>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace parlo {

namespace {

// Sealed layout: a 12-byte nonce, ciphertext as long as the plaintext, then a 16-byte tag; 100
// plaintext bytes seal to 128.
constexpr int aesKeySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

auto *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}
auto *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

CipherContext start(const QByteArray &key, const QByteArray &nonce, bool sealing)
{
    // A key of any other length throws before OpenSSL sees it, in gcmOpen as well as in gcmSeal.
    if (key.size() != aesKeySize)
        throw StorageError(QCoreApplication::translate("AesGcm", "本地密钥已损坏"));
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce),
                                      sealing ? 1 : 0) != 1)
        throw StorageError(QCoreApplication::translate("AesGcm", "无法使用本地密钥"));
    return context;
}

} // namespace

QByteArray gcmSeal(const QByteArray &key, const QByteArray &plain)
{
    QByteArray sealed(nonceSize + plain.size() + tagSize, Qt::Uninitialized);
    // A fresh random nonce for each seal, so sealing the same plaintext twice under one key gives
    // different bytes.
    if (RAND_bytes(bytes(sealed), nonceSize) != 1)
        throw StorageError(QCoreApplication::translate("AesGcm", "无法生成随机数"));
    // The nonce is read back from the sealed buffer's first bytes, so the nonce stored is the one
    // used.
    const auto context = start(key, sealed.left(nonceSize), true);
    int length = 0;
    int tail = 0;
    if (EVP_EncryptUpdate(context.get(), bytes(sealed) + nonceSize, &length, bytes(plain),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytes(sealed) + nonceSize + length, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize,
                            bytes(sealed) + nonceSize + plain.size()) != 1)
        throw StorageError(QCoreApplication::translate("AesGcm", "无法保护登录信息"));
    return sealed;
}

std::optional<QByteArray> gcmOpen(const QByteArray &key, const QByteArray &sealed)
{
    // Anything under 28 bytes cannot be sealed output and yields nullopt rather than an exception;
    // an empty plaintext seals to exactly 28 bytes.
    if (sealed.size() < nonceSize + tagSize)
        return std::nullopt;
    const auto context = start(key, sealed.left(nonceSize), false);
    const qsizetype cipherSize = sealed.size() - nonceSize - tagSize;
    QByteArray plain(cipherSize, Qt::Uninitialized);
    QByteArray tag = sealed.right(tagSize);
    int length = 0;
    int tail = 0;
    // The tag is set before DecryptFinal, which fails when it does not match; a wrong key or
    // altered bytes then give nullopt, and the partly filled plaintext is dropped.
    if (EVP_DecryptUpdate(context.get(), bytes(plain), &length, bytes(sealed) + nonceSize, int(cipherSize)) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &tail) != 1)
        return std::nullopt;
    return plain;
}

} // namespace parlo
