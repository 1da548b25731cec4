// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

// Sealed boxes (nonce | ciphertext | tag) made and opened piece by piece, for files
// too large to hold twice. The bytes are exactly those of sealAesGcm and openAesGcm.
namespace parlo::crypto {

// One AES-256-GCM pass without associated data, fed in order.
class AesGcmStream {
public:
    enum class Direction { Seal, Open };

    AesGcmStream(const QByteArray &key, const QByteArray &nonce, Direction direction);
    ~AesGcmStream();
    AesGcmStream(const AesGcmStream &) = delete;
    AesGcmStream &operator=(const AesGcmStream &) = delete;

    // Writes `size` bytes to `out`, which may be `in` itself.
    void update(const char *in, char *out, qsizetype size);
    // Sealing: ends the pass and gives the 16-byte tag.
    QByteArray tag();
    // Opening: ends the pass; false when the tag does not verify.
    bool verify(const QByteArray &tag);

private:
    struct Context;
    std::unique_ptr<Context> _context;
};

// Opens one sealed box that arrives in pieces of any size. Plaintext leaves through `finish`,
// once the tag has verified, or, for a caller that keeps it where nobody reads it until
// then, through `takeUnverified`; on failure the partial plaintext is wiped.
class SealedBoxOpener {
public:
    // `expectedSize`, the box's size when it is announced (-1 if not), lets the plaintext
    // be laid out once; a box of another size still opens.
    SealedBoxOpener(QByteArray key, qint64 expectedSize);
    ~SealedBoxOpener();
    SealedBoxOpener(const SealedBoxOpener &) = delete;
    SealedBoxOpener &operator=(const SealedBoxOpener &) = delete;

    void feed(const char *data, qsizetype size);
    // The plaintext opened since the last take, not yet vouched for by the tag.
    QByteArray takeUnverified();
    // Raises CryptoAuthenticationError for a box shorter than 28 bytes or one that does not verify.
    QByteArray finish();

private:
    void _open(const char *data, qsizetype size);

    QByteArray _key;
    QByteArray _nonce;
    QByteArray _held; // the last bytes seen, which may be the tag
    QByteArray _plaintext;
    qsizetype _opened = 0;
    std::unique_ptr<AesGcmStream> _stream;
};

} // namespace parlo::crypto
