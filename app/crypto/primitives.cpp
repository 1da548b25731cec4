// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/primitives.h"

#include "crypto/crypto_errors.h"
#include "crypto/openssl_check.h"

#include <QCoreApplication>
#include <algorithm>
#include <argon2.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <string>

namespace parlo::crypto {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using KeyObject = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using KdfContext = std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)>;

// OpenSSL takes unsigned char pointers; these overloads only cast and copy nothing.
unsigned char *bytesOf(QByteArray &bytes)
{
    return reinterpret_cast<unsigned char *>(bytes.data());
}

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// Fetched once: an implicit fetch on every call costs more than sealing a short text.
const EVP_CIPHER *aes256Gcm()
{
    // The static is initialised once, even with several threads. A failed fetch is cached as null,
    // so every later call throws CryptoError.
    static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    if (!cipher)
        throw CryptoError("AES-256-GCM is not available");
    return cipher;
}

EVP_KDF *hkdf()
{
    // Fetched once, the same way as the cipher; a failed fetch makes every later call throw.
    static EVP_KDF *const kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        throw CryptoError("HKDF is not available");
    return kdf;
}

// Runs the cipher over `size` bytes in pieces that fit the int lengths of EVP.
void cipherUpdate(EVP_CIPHER_CTX *context, const unsigned char *in, unsigned char *out, qsizetype size)
{
    constexpr qsizetype piece = qsizetype(1) << 30;
    // Pieces of at most 1 GiB keep every length within an int. For example, 2.5 GiB goes in pieces
    // of 1 GiB, 1 GiB and 0.5 GiB. The loop advances by the count EVP reports.
    for (qsizetype done = 0; done < size;) {
        const int length = int(std::min(piece, size - done));
        int written = 0;
        check(EVP_CipherUpdate(context, out + done, &written, in + done, length), "run AES-256-GCM");
        done += written;
    }
}

// Returns a context ready for updates; `encrypt` is 1 to seal and 0 to open. The nonce pointer
// must reach nonceSize readable bytes.
CipherContext gcmContext(const QByteArray &key, const unsigned char *nonce, int encrypt)
{
    // The key size is checked before any context is allocated, so a bad key raises
    // CryptoArgumentError without touching OpenSSL.
    requireSize(key, keySize, "AES-256-GCM key");
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context)
        throw CryptoError("out of memory for AES-256-GCM");
    check(EVP_CipherInit_ex2(context.get(), aes256Gcm(), bytesOf(key), nonce, encrypt, nullptr),
          "start AES-256-GCM");
    return context;
}

KeyObject x25519PrivateObject(const QByteArray &privateKey, const QByteArray &publicKey = {})
{
    requireSize(privateKey, keySize, "X25519 private key");
    // Without a public half of the right size, only the private key is loaded and OpenSSL derives
    // the public half itself.
    if (publicKey.size() != keySize) {
        KeyObject key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytesOf(privateKey), keySize),
                      EVP_PKEY_free);
        if (!key)
            throw CryptoError("OpenSSL failed to load an X25519 private key");
        return key;
    }
    // With both halves given, the pair is imported from parameters and the public half is taken as
    // passed. The const_casts are only there to fit the parameter API, which does not write to
    // these buffers.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PRIV_KEY,
                                          const_cast<char *>(privateKey.constData()), keySize),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<char *>(publicKey.constData()),
                                          keySize),
        OSSL_PARAM_construct_end(),
    };
    // A failed context creation, import start or import all raise the same error; the context
    // wrapper frees the context on every path.
    const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "X25519", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY *key = nullptr;
    if (!context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params) != 1)
        throw CryptoError("OpenSSL failed to load an X25519 key pair");
    return KeyObject(key, EVP_PKEY_free);
}

// libargon2 leaves its working memory allocated when a lane thread fails to start. Its one
// allocation is tracked per calling thread, so that the guard wipes and frees it on that path too.
thread_local uint8_t *argon2Memory = nullptr;
// Read by the guard only while argon2Memory is set.
thread_local size_t argon2MemorySize = 0;

// Installed as libargon2's allocation callback, so the one large block is recorded for the calling
// thread and the guard can find it.
int allocateArgon2Memory(uint8_t **memory, size_t size)
{
    *memory = static_cast<uint8_t *>(std::malloc(size));
    if (!*memory)
        return ARGON2_MEMORY_ALLOCATION_ERROR;
    // The variables are thread_local, so concurrent derivations on different workers each track
    // their own block.
    argon2Memory = *memory;
    argon2MemorySize = size;
    return ARGON2_OK;
}

// libargon2 has wiped the memory before it hands it back.
void freeArgon2Memory(uint8_t *memory, size_t)
{
    // Clearing the pointer tells the guard that libargon2 has already released the block, so the
    // guard does not free it a second time.
    std::free(memory);
    argon2Memory = nullptr;
}

// Lives in a scope around argon2_ctx. If a block is still recorded when that call returns, the
// guard cleanses and frees it.
struct Argon2MemoryGuard {
    Argon2MemoryGuard() = default;
    Argon2MemoryGuard(const Argon2MemoryGuard &) = delete;
    Argon2MemoryGuard &operator=(const Argon2MemoryGuard &) = delete;
    ~Argon2MemoryGuard()
    {
        if (!argon2Memory)
            return;
        // Cleansed here because on this path libargon2 has not wiped the block.
        OPENSSL_cleanse(argon2Memory, argon2MemorySize);
        freeArgon2Memory(argon2Memory, argon2MemorySize);
    }
};

// An empty input is passed as a null pointer with length zero.
uint8_t *argon2Input(const QByteArray &bytes)
{
    // libargon2 only writes to its inputs when asked to clear them, which we never ask.
    return bytes.isEmpty() ? nullptr : reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.constData()));
}

// Worker threads keep OpenSSL state of their own (their random generator), freed as each
// thread ends. OpenSSL's clean-up at exit would race the pool's threads still ending then,
// and lose that state: the memory goes back with the process instead.
void skipOpenSslCleanupAtExit()
{
    // Asks OpenSSL not to register its at-exit clean-up.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace

// Runs as the QCoreApplication is constructed.
Q_COREAPP_STARTUP_FUNCTION(skipOpenSslCleanupAtExit)

QByteArray randomBytes(qsizetype count)
{
    // A failure of the random generator raises CryptoError instead of returning unfilled bytes.
    QByteArray bytes(count, Qt::Uninitialized);
    check(RAND_bytes(bytesOf(bytes), int(count)), "draw random bytes");
    return bytes;
}

void wipe(QByteArray &bytes)
{
    // Only a detached buffer is cleansed; a shared one still belongs to its other copies, which
    // keep their bytes. This is why wiping MessageKeyCache's own-key copy only drops the
    // reference. In every case this QByteArray is left empty.
    if (!bytes.isEmpty() && bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}

void requireSize(const QByteArray &bytes, qsizetype size, const char *what)
{
    // The message names the item and both sizes, for example "peer public key must be 32 bytes,
    // not 31".
    if (bytes.size() != size)
        throw CryptoArgumentError(std::string(what) + " must be " + std::to_string(size) + " bytes, not " +
                                  std::to_string(bytes.size()));
}

QByteArray clampPrivateKey(QByteArray seed)
{
    requireSize(seed, keySize, "X25519 seed");
    // Clears the low three bits of the first byte, then clears the top bit and sets the bit below
    // it in the last byte, as X25519 private keys require.
    seed[0] = char(seed[0] & 0xF8);
    seed[31] = char((seed[31] | 0x40) & 0x7F);
    return seed;
}

QByteArray x25519PublicKey(const QByteArray &privateKey)
{
    // Loaded without a public half, so OpenSSL computes the public key from the private one.
    const KeyObject key = x25519PrivateObject(privateKey);
    QByteArray publicKey(keySize, Qt::Uninitialized);
    size_t length = keySize;
    // On input `length` gives the buffer size; on output it holds the bytes written.
    check(EVP_PKEY_get_raw_public_key(key.get(), bytesOf(publicKey), &length),
          "compute an X25519 public key");
    return publicKey;
}

QByteArray x25519(const QByteArray &privateKey, const QByteArray &peerPublicKey,
                  const QByteArray &ownPublicKey)
{
    // Only the peer key is checked here; the private key is checked in x25519PrivateObject.
    requireSize(peerPublicKey, keySize, "peer public key");
    const KeyObject own = x25519PrivateObject(privateKey, ownPublicKey);
    const KeyObject peer(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytesOf(peerPublicKey), keySize),
        EVP_PKEY_free);
    const KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr), EVP_PKEY_CTX_free);
    // A peer key OpenSSL cannot load, or a context that could not be created, ends here.
    if (!peer || !context)
        throw CryptoError("OpenSSL failed to prepare X25519");
    check(EVP_PKEY_derive_init(context.get()), "start X25519");
    QByteArray secret(keySize, Qt::Uninitialized);
    size_t length = keySize;
    // OpenSSL refuses an all-zero result, which only a low-order peer point gives.
    if (EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(context.get(), bytesOf(secret), &length) != 1)
        throw CryptoArgumentError("key agreement failed: the peer public key is a low-order point");
    // The result is always keySize bytes long.
    return secret;
}

QByteArray hkdfSha256(const QByteArray &inputKey, const QByteArray &info)
{
    // A new context on every call; only the fetched HKDF algorithm is shared.
    const KdfContext context(EVP_KDF_CTX_new(hkdf()), EVP_KDF_CTX_free);
    if (!context)
        throw CryptoError("out of memory for HKDF");
    char digest[] = "SHA256";
    // OpenSSL wants a key buffer even when it is empty.
    unsigned char none = 0;
    // An empty input key is passed as a pointer to one dummy byte with length zero.
    void *key = inputKey.isEmpty() ? static_cast<void *>(&none) : const_cast<char *>(inputKey.constData());
    // No salt or mode parameters are passed, so HKDF runs with an empty salt and its default mode.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, key, size_t(inputKey.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.constData()),
                                          size_t(info.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray output(keySize, Qt::Uninitialized);
    // The output is always keySize bytes, whatever the length of the input key or info.
    check(EVP_KDF_derive(context.get(), bytesOf(output), keySize, params), "derive a key with HKDF");
    return output;
}

QByteArray sha512(const QByteArray &data)
{
    QByteArray digest(64, Qt::Uninitialized);
    unsigned int length = 0;
    // A digest of any length other than 64 bytes counts as failure, just like a failing call.
    check(
        EVP_Digest(data.constData(), size_t(data.size()), bytesOf(digest), &length, EVP_sha512(), nullptr) &&
            length == unsigned(digest.size()),
        "compute SHA-512");
    return digest;
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    QByteArray mac(32, Qt::Uninitialized);
    size_t length = 0;
    // EVP_Q_mac answers a pointer rather than 1, so its result is turned into a truth value; a MAC
    // shorter than 32 bytes also counts as failure.
    check(EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.constData(), size_t(key.size()),
                    bytesOf(data), size_t(data.size()), bytesOf(mac), size_t(mac.size()),
                    &length) != nullptr &&
              length == size_t(mac.size()),
          "compute HMAC-SHA256");
    return mac;
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    // Sizes are compared first, and only contents of equal length are compared in constant time,
    // so a difference in length is not hidden.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray sealAesGcm(const QByteArray &plaintext, const QByteArray &key, const QByteArray &nonce)
{
    requireSize(nonce, nonceSize, "AES-256-GCM nonce");
    const qsizetype size = plaintext.size();
    // The box is laid out as nonce, ciphertext, tag. For example, a 100-byte plaintext gives a
    // 128-byte box: the nonce at 0–11, the ciphertext at 12–111 and the tag at 112–127.
    QByteArray box(size + sealOverhead, Qt::Uninitialized);
    unsigned char *out = bytesOf(box);
    std::memcpy(out, nonce.constData(), nonceSize);
    // The nonce is read back from its copy at the start of the box.
    const CipherContext context = gcmContext(key, out, 1);
    cipherUpdate(context.get(), bytesOf(plaintext), out + nonceSize, size);
    int written = 0;
    // GCM writes nothing here; the pointer only marks where the tag goes next.
    check(EVP_CipherFinal_ex(context.get(), out + nonceSize + size, &written), "finish AES-256-GCM");
    check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + nonceSize + size),
          "read the AES-256-GCM tag");
    return box;
}

QByteArray openAesGcm(const QByteArray &sealedBox, const QByteArray &key)
{
    // A box shorter than 28 bytes cannot hold a nonce and a tag, so it is refused before any
    // cipher work.
    if (sealedBox.size() < sealOverhead)
        throw CryptoAuthenticationError("sealed box is shorter than 28 bytes");
    const qsizetype size = sealedBox.size() - sealOverhead;
    const unsigned char *in = bytesOf(sealedBox);
    const CipherContext context = gcmContext(key, in, 0);
    QByteArray plaintext(size, Qt::Uninitialized);
    cipherUpdate(context.get(), in + nonceSize, bytesOf(plaintext), size);
    // The expected tag must be set before the final call, which then checks it.
    check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize,
                              const_cast<unsigned char *>(in + nonceSize + size)),
          "set the AES-256-GCM tag");
    int written = 0;
    if (EVP_CipherFinal_ex(context.get(), bytesOf(plaintext) + size, &written) != 1) {
        // Plaintext from a box whose tag fails is wiped before the throw, so no unverified bytes
        // are returned.
        wipe(plaintext);
        throw CryptoAuthenticationError("sealed box does not open: wrong key or damaged data");
    }
    return plaintext;
}

void BoxOpener::ContextFree::operator()(EVP_CIPHER_CTX *context) const
{
    EVP_CIPHER_CTX_free(context);
}

BoxOpener::BoxOpener() = default;

BoxOpener::~BoxOpener()
{
    forget();
}

// Called by the destructor and by CryptoService::forgetMessageKeys.
void BoxOpener::forget()
{
    // Freeing the context cleanses the key schedule in it.
    _context.reset();
    // Cleanses the remembered key copy and marks it unset, so the next open loads its key afresh.
    OPENSSL_cleanse(_key.data(), _key.size());
    _keySet = false;
}

QByteArray BoxOpener::open(QByteArrayView sealedBox, const QByteArray &key)
{
    requireSize(key, keySize, "AES-256-GCM key");
    if (sealedBox.size() < sealOverhead)
        throw CryptoAuthenticationError("sealed box is shorter than 28 bytes");
    const qsizetype size = sealedBox.size() - sealOverhead;
    const auto *in = reinterpret_cast<const unsigned char *>(sealedBox.data());
    // The context is created once with the cipher and no key; later calls only change the key and
    // the nonce.
    if (!_context) {
        _context.reset(EVP_CIPHER_CTX_new());
        if (!_context)
            throw CryptoError("out of memory for AES-256-GCM");
        check(EVP_CipherInit_ex2(_context.get(), aes256Gcm(), nullptr, nullptr, 0, nullptr),
              "start AES-256-GCM");
    }
    // The same key as the last box: only the nonce is new.
    const bool sameKey = _keySet && std::memcmp(_key.data(), key.constData(), keySize) == 0;
    // Cleared before the new start, so a start that throws leaves no key counted as loaded.
    _keySet = false;
    // With a null key, OpenSSL keeps the key schedule already loaded and takes only the new nonce.
    check(EVP_CipherInit_ex2(_context.get(), nullptr, sameKey ? nullptr : bytesOf(key), in, 0, nullptr),
          "start AES-256-GCM");
    // Safe to copy keySize bytes, because the key size was checked at the start.
    std::memcpy(_key.data(), key.constData(), keySize);
    _keySet = true;
    QByteArray plaintext(size, Qt::Uninitialized);
    cipherUpdate(_context.get(), in + nonceSize, bytesOf(plaintext), size);
    check(EVP_CIPHER_CTX_ctrl(_context.get(), EVP_CTRL_GCM_SET_TAG, tagSize,
                              const_cast<unsigned char *>(in + nonceSize + size)),
          "set the AES-256-GCM tag");
    int written = 0;
    // A failing tag check wipes the plaintext before throwing; the context and remembered key stay
    // for the next box.
    if (EVP_CipherFinal_ex(_context.get(), bytesOf(plaintext) + size, &written) != 1) {
        wipe(plaintext);
        throw CryptoAuthenticationError("sealed box does not open: wrong key or damaged data");
    }
    return plaintext;
}

// Keeps the exported minimum salt size in step with libargon2's own limit.
static_assert(argon2MinSaltSize == ARGON2_MIN_SALT_LENGTH);

QByteArray argon2id(const Argon2idParams &params)
{
    // The tag buffer is allocated uninitialised and filled by libargon2.
    QByteArray tag(params.tagLength, Qt::Uninitialized);
    argon2_context context{};
    context.out = reinterpret_cast<uint8_t *>(tag.data());
    context.outlen = params.tagLength;
    context.pwd = argon2Input(params.password);
    context.pwdlen = quint32(params.password.size());
    context.salt = argon2Input(params.salt);
    context.saltlen = quint32(params.salt.size());
    context.secret = argon2Input(params.secret);
    context.secretlen = quint32(params.secret.size());
    context.ad = argon2Input(params.associatedData);
    context.adlen = quint32(params.associatedData.size());
    context.t_cost = params.iterations;
    context.m_cost = params.memoryKiB;
    context.lanes = params.lanes;
    // One thread per lane.
    context.threads = params.lanes;
    context.version = ARGON2_VERSION_13;
    // These callbacks route libargon2's working memory through the tracking that the guard relies
    // on.
    context.allocate_cbk = allocateArgon2Memory;
    context.free_cbk = freeArgon2Memory;
    context.flags = ARGON2_DEFAULT_FLAGS;
    int result = ARGON2_OK;
    {
        // The guard's destructor runs right after argon2_ctx returns and before the result is
        // examined, so any leftover block is released on every path.
        const Argon2MemoryGuard guard;
        result = argon2_ctx(&context, Argon2_id);
    }
    if (result != ARGON2_OK) {
        // Whatever partial output the failed run left is wiped before the error is raised.
        wipe(tag);
        throw CryptoError(std::string("Argon2id failed: ") + argon2_error_message(result));
    }
    return tag;
}

} // namespace parlo::crypto
