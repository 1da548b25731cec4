// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <array>
#include <memory>

struct evp_cipher_ctx_st;

// The synchronous building blocks of CryptoService, over OpenSSL and libargon2.
// They raise the exceptions of crypto_errors.h and wipe their own temporaries.
namespace parlo::crypto {

inline constexpr qsizetype keySize = 32;
inline constexpr qsizetype nonceSize = 12;
inline constexpr qsizetype tagSize = 16;
// A sealed box is nonce | ciphertext | tag.
inline constexpr qsizetype sealOverhead = nonceSize + tagSize;

QByteArray randomBytes(qsizetype count);

// Drops the reference and, when it was the last one, overwrites the bytes first.
void wipe(QByteArray &bytes);

// Wipes a local secret on every way out of its scope.
class WipeGuard {
public:
    explicit WipeGuard(QByteArray &bytes) : _bytes(bytes) {}
    ~WipeGuard() { wipe(_bytes); }
    WipeGuard(const WipeGuard &) = delete;
    WipeGuard &operator=(const WipeGuard &) = delete;

private:
    QByteArray &_bytes;
};

// Raises CryptoArgumentError unless `bytes` has `size` bytes; `what` names it in the message.
void requireSize(const QByteArray &bytes, qsizetype size, const char *what);

// 32 random bytes turned into an X25519 private scalar (RFC 7748 clamping).
QByteArray clampPrivateKey(QByteArray seed);
QByteArray x25519PublicKey(const QByteArray &privateKey);
// Raises CryptoArgumentError for a key that is not 32 bytes and for a peer key whose
// result would be all zeros (a low-order point). The own public key is optional: given,
// it spares computing it again, half the cost; the result depends on the private key only.
QByteArray x25519(const QByteArray &privateKey, const QByteArray &peerPublicKey,
                  const QByteArray &ownPublicKey = {});

// HKDF-SHA256 with an empty salt and 32 bytes of output.
QByteArray hkdfSha256(const QByteArray &inputKey, const QByteArray &info);

// SHA-512 (64 bytes).
QByteArray sha512(const QByteArray &data);

// HMAC-SHA256 (32 bytes).
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
// Whether two byte strings are equal, in time that does not depend on where they differ.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b);

// AES-256-GCM without associated data; the nonce is a parameter so that tests can fix it.
QByteArray sealAesGcm(const QByteArray &plaintext, const QByteArray &key, const QByteArray &nonce);
// Raises CryptoAuthenticationError for a box shorter than 28 bytes or one that does not verify;
// no plaintext leaves then.
QByteArray openAesGcm(const QByteArray &sealedBox, const QByteArray &key);

// Opens small sealed boxes one after another on one thread, as openAesGcm does, but keeps
// the cipher context and the key schedule of the last key between them: a history opens a
// hundred boxes under one key, and setting each up from nothing cost more than the opening.
class BoxOpener {
public:
    BoxOpener();
    ~BoxOpener();
    BoxOpener(const BoxOpener &) = delete;
    BoxOpener &operator=(const BoxOpener &) = delete;

    // Raises as openAesGcm does.
    QByteArray open(QByteArrayView sealedBox, const QByteArray &key);
    // Wipes the key schedule and the key it keeps.
    void forget();

private:
    struct ContextFree {
        void operator()(evp_cipher_ctx_st *context) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, ContextFree> _context;
    std::array<unsigned char, keySize> _key{};
    bool _keySet = false;
};

// Argon2id version 0x13; the defaults are those of the account's master key.
struct Argon2idParams {
    QByteArray password{};
    QByteArray salt{};
    QByteArray secret{};
    QByteArray associatedData{};
    quint32 memoryKiB = 65536;
    quint32 iterations = 3;
    quint32 lanes = 4;
    quint32 tagLength = 32;

    ~Argon2idParams()
    {
        wipe(password);
        wipe(secret);
    }
};

// libargon2 refuses shorter salts, although Argon2id itself allows them.
inline constexpr qsizetype argon2MinSaltSize = 8;

// Runs the lanes on threads of its own and releases its working memory on every path.
QByteArray argon2id(const Argon2idParams &params);

} // namespace parlo::crypto
