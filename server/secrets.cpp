// SPDX-License-Identifier: GPL-3.0-or-later
#include "secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace parlo::secrets {

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // The uninitialized buffer is fully overwritten on success; on failure this throws instead of
    // returning unfilled bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("random source failed");
    return out;
}

QByteArray sha256(const QByteArray &data)
{
    // 32 bytes is the SHA-256 digest size, so the buffer needs no resizing after the call.
    QByteArray out(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char *>(out.data()),
                   &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("digest failed");
    return out;
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    QByteArray out(32, Qt::Uninitialized);
    unsigned int length = 0;
    // HMAC returns a null pointer on failure, which is turned into an exception.
    if (!HMAC(EVP_sha256(), key.constData(), key.size(),
              reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
              reinterpret_cast<unsigned char *>(out.data()), &length))
        throw std::runtime_error("hmac failed");
    return out;
}

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    // The lengths are compared first and openly; only the content comparison takes time that
    // depends on the length alone.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace parlo::secrets
