// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/gcm_stream.h"

#include "crypto/crypto_errors.h"
#include "crypto/openssl_check.h"
#include "crypto/primitives.h"
#include "utils/large_buffer.h"

#include <algorithm>
#include <cstring>
#include <openssl/evp.h>
#include <string>
#include <utility>

namespace parlo::crypto {

namespace {

unsigned char *bytesOf(char *bytes)
{
    return reinterpret_cast<unsigned char *>(bytes);
}

const unsigned char *bytesOf(const char *bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes);
}

} // namespace

struct AesGcmStream::Context {
    // Allocated together with the object; a null result is caught in the constructor.
    EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
    ~Context() { EVP_CIPHER_CTX_free(cipher); }
};

AesGcmStream::AesGcmStream(const QByteArray &key, const QByteArray &nonce, Direction direction)
    : _context(std::make_unique<Context>())
{
    // Sizes are checked before any OpenSSL call, so a bad key or nonce raises CryptoArgumentError
    // and no cipher work starts.
    requireSize(key, keySize, "AES-256-GCM key");
    requireSize(nonce, nonceSize, "AES-256-GCM nonce");
    if (!_context->cipher)
        throw CryptoError("out of memory for AES-256-GCM");
    // Fetched once for all streams and never freed. A failed fetch is cached as null, so every
    // later construction throws.
    static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    if (!cipher)
        throw CryptoError("AES-256-GCM is not available");
    check(EVP_CipherInit_ex2(_context->cipher, cipher, bytesOf(key.constData()), bytesOf(nonce.constData()),
                             direction == Direction::Seal ? 1 : 0, nullptr),
          "start AES-256-GCM");
}

AesGcmStream::~AesGcmStream() = default;

void AesGcmStream::update(const char *in, char *out, qsizetype size)
{
    // EVP takes int lengths.
    constexpr qsizetype piece = qsizetype(1) << 30;
    // EVP takes int lengths, so the data goes in pieces of at most 1 GiB; 3 GiB, for example,
    // takes three calls. The loop advances by the count EVP reports, which for GCM equals the
    // input length.
    for (qsizetype done = 0; done < size;) {
        const int length = int(std::min(piece, size - done));
        int written = 0;
        check(EVP_CipherUpdate(_context->cipher, bytesOf(out + done), &written, bytesOf(in + done), length),
              "run AES-256-GCM");
        done += written;
    }
}

QByteArray AesGcmStream::tag()
{
    // GCM emits no bytes at the end; this buffer only satisfies the call.
    unsigned char none[16];
    int written = 0;
    // Must come after every update; once the pass is finished, the stream takes no more data.
    check(EVP_CipherFinal_ex(_context->cipher, none, &written), "finish AES-256-GCM");
    QByteArray tag(tagSize, Qt::Uninitialized);
    check(EVP_CIPHER_CTX_ctrl(_context->cipher, EVP_CTRL_GCM_GET_TAG, tagSize, tag.data()),
          "read the AES-256-GCM tag");
    return tag;
}

bool AesGcmStream::verify(const QByteArray &tag)
{
    if (tag.size() != tagSize)
        return false;
    // A copy, because the ctrl call takes a non-const pointer.
    QByteArray expected = tag;
    check(EVP_CIPHER_CTX_ctrl(_context->cipher, EVP_CTRL_GCM_SET_TAG, tagSize, expected.data()),
          "set the AES-256-GCM tag");
    unsigned char none[16];
    int written = 0;
    // The final call answers 1 only when the computed tag matches the one set just before.
    return EVP_CipherFinal_ex(_context->cipher, none, &written) == 1;
}

SealedBoxOpener::SealedBoxOpener(QByteArray key, qint64 expectedSize) : _key(std::move(key))
{
    requireSize(_key, keySize, "AES-256-GCM key");
    // For example, an announced 1,000-byte box lays out 972 bytes of plaintext. With -1, or any
    // size of 28 bytes or less, nothing is reserved and _open grows the buffer as needed.
    if (expectedSize > sealOverhead)
        _plaintext = largeBuffer(qsizetype(expectedSize - sealOverhead));
}

SealedBoxOpener::~SealedBoxOpener()
{
    // Wipes the key and any plaintext that was never taken, whether or not finish ran.
    wipe(_key);
    wipe(_plaintext);
}

void SealedBoxOpener::feed(const char *data, qsizetype size)
{
    // The first 12 bytes are the nonce, which may arrive over several feeds. The stream can only
    // start once all 12 are in.
    if (_nonce.size() < nonceSize) {
        const qsizetype taken = std::min(size, nonceSize - _nonce.size());
        _nonce.append(data, taken);
        data += taken;
        size -= taken;
        if (_nonce.size() < nonceSize)
            return;
        _stream = std::make_unique<AesGcmStream>(_key, _nonce, AesGcmStream::Direction::Open);
    }
    // All but the last 16 bytes seen so far are ciphertext.
    const qsizetype settled = _held.size() + size - tagSize;
    // With no more than 16 bytes seen past the nonce, any of them may still be the tag, so all of
    // them are held back.
    if (settled <= 0) {
        _held.append(data, size);
        return;
    }
    // The bytes that are certainly ciphertext come first from the held bytes, then from the new
    // ones. For example, with 10 held and 20 new, settled is 14: the 10 held bytes and 4 new ones
    // are opened, and the last 16 new bytes become the held bytes.
    const qsizetype fromHeld = std::min(settled, _held.size());
    _open(_held.constData(), fromHeld);
    _open(data, settled - fromHeld);
    _held.remove(0, fromHeld);
    _held.append(data + (settled - fromHeld), size - (settled - fromHeld));
}

QByteArray SealedBoxOpener::takeUnverified()
{
    // Only the bytes opened so far are handed out. Afterwards the buffer is empty and _opened is
    // zero, so the next _open grows a fresh buffer from offset zero.
    _plaintext.resize(_opened);
    _opened = 0;
    return std::exchange(_plaintext, QByteArray());
}

void SealedBoxOpener::_open(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    const qsizetype end = _opened + size;
    // The buffer grows only when no size was announced or the box turns out larger than announced.
    if (end > _plaintext.size())
        _plaintext.resize(end);
    _stream->update(data, _plaintext.data() + _opened, size);
    _opened = end;
}

QByteArray SealedBoxOpener::finish()
{
    // The stream exists only once the whole nonce has arrived, and exactly 16 held bytes mean the
    // box was long enough to carry a tag.
    const bool complete = _stream && _held.size() == tagSize;
    if (!complete || !_stream->verify(_held)) {
        // Only plaintext not yet taken is wiped here; bytes already handed out through
        // takeUnverified belong to the caller.
        wipe(_plaintext);
        throw CryptoAuthenticationError(complete ? "sealed box does not open: wrong key or damaged data"
                                                 : "sealed box is shorter than 28 bytes");
    }
    // Drops reserved bytes beyond what was opened, as when the box is smaller than announced.
    _plaintext.resize(_opened);
    return std::exchange(_plaintext, QByteArray());
}

} // namespace parlo::crypto
