// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/crypto_errors.h"
#include "crypto/gcm_stream.h"
#include "crypto/primitives.h"

#include <QTest>

using namespace parlo;
using namespace parlo::crypto;

namespace {

// Byte i is the low 8 bits of i * 31 + 7 (7, 38, 69, ...), so a piece fed in the wrong place
// changes the result.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + 7);
    return bytes;
}

// Feeds `box` in pieces of `piece` bytes and finishes.
QByteArray openInPieces(const QByteArray &box, const QByteArray &key, qsizetype piece, qint64 expectedSize)
{
    // expectedSize is passed as announced; the tests give the true size, -1 or deliberately wrong
    // values.
    SealedBoxOpener opener(key, expectedSize);
    // The last piece is clipped by std::min: a 100-byte box in pieces of 28 goes in as 28, 28, 28,
    // 16.
    for (qsizetype at = 0; at < box.size(); at += piece)
        opener.feed(box.constData() + at, std::min(piece, box.size() - at));
    return opener.finish();
}

// Only an authentication error counts as refused; a successful open returns false and any other
// exception leaves the test uncaught.
bool refused(const QByteArray &box, const QByteArray &key, qsizetype piece)
{
    try {
        openInPieces(box, key, piece, box.size());
    } catch (const CryptoAuthenticationError &) {
        return true;
    }
    return false;
}

} // namespace

class GcmStreamTest : public QObject {
    Q_OBJECT

private slots:
    void sealingInPiecesGivesTheSameBox();
    void opensWhateverThePieces_data();
    void opensWhateverThePieces();
    void damagedOrShortBoxesGiveNoPlaintext();
    void announcedSizeIsOnlyAHint();

private:
    // One random key per test object, shared by all slots.
    const QByteArray _key = randomBytes(keySize);
};

void GcmStreamTest::sealingInPiecesGivesTheSameBox()
{
    const QByteArray nonce = randomBytes(nonceSize);
    for (const qsizetype size : {0, 1, 16, 1000, 70000}) {
        const QByteArray plaintext = pattern(size);
        AesGcmStream stream(_key, nonce, AesGcmStream::Direction::Seal);
        QByteArray body(size, Qt::Uninitialized);
        // 4099 is not a multiple of 16, so pieces split AES blocks, yet the result must match
        // one-shot sealing byte for byte.
        for (qsizetype at = 0; at < size; at += 4099)
            stream.update(plaintext.constData() + at, body.data() + at, std::min<qsizetype>(4099, size - at));
        // A sealed box is the nonce, then the ciphertext, then the tag.
        QCOMPARE(nonce + body + stream.tag(), sealAesGcm(plaintext, _key, nonce));
    }
}

void GcmStreamTest::opensWhateverThePieces_data()
{
    QTest::addColumn<qsizetype>("size");
    // Around the nonce and tag borders, and one large enough to span many pieces.
    for (const qsizetype size : {0, 1, 15, 16, 17, 100, 300000})
        QTest::addRow("%lld bytes", qlonglong(size)) << size;
}

void GcmStreamTest::opensWhateverThePieces()
{
    QFETCH(qsizetype, size);
    const QByteArray plaintext = pattern(size);
    const QByteArray box = sealAesGcm(plaintext, _key, randomBytes(nonceSize));
    // Piece sizes sit around the 12-byte nonce, the 16-byte tag and their 28-byte sum, plus pieces
    // larger than a whole small box.
    for (const qsizetype piece : {1, 5, 11, 12, 13, 16, 17, 28, 29, 4096, 65537}) {
        QCOMPARE(openInPieces(box, _key, piece, box.size()), plaintext);
        // -1 opens without any announced size.
        QCOMPARE(openInPieces(box, _key, piece, -1), plaintext);
    }
}

void GcmStreamTest::damagedOrShortBoxesGiveNoPlaintext()
{
    const QByteArray box = sealAesGcm(pattern(5000), _key, randomBytes(nonceSize));
    // Positions: first and last nonce bytes (0, 11), first ciphertext byte (12), the middle, last
    // ciphertext byte, and the first and last tag bytes.
    for (const qsizetype at : {qsizetype(0), qsizetype(11), qsizetype(12), qsizetype(2500), box.size() - 17,
                               box.size() - 16, box.size() - 1}) {
        QByteArray damaged = box;
        damaged[at] = char(damaged[at] ^ 0x40);
        for (const qsizetype piece : {1, 17, 4096})
            QVERIFY2(refused(damaged, _key, piece), qPrintable(QStringLiteral("byte %1 changed").arg(at)));
    }
    // Cuts: empty, shorter than the nonce, one byte under the 28-byte minimum, and missing the
    // last tag byte; then one extra byte and a wrong key.
    for (const qsizetype size : {qsizetype(0), qsizetype(11), qsizetype(27), box.size() - 1})
        QVERIFY2(refused(box.first(size), _key, 7), qPrintable(QStringLiteral("cut to %1").arg(size)));
    QVERIFY(refused(box + 'x', _key, 7));
    QVERIFY(refused(box, randomBytes(keySize), 4096));
}

void GcmStreamTest::announcedSizeIsOnlyAHint()
{
    const QByteArray plaintext = pattern(1000);
    const QByteArray box = sealAesGcm(plaintext, _key, randomBytes(nonceSize));
    // Announced sizes of -1, 0, 28, 500 and 4096 bytes too many must all leave the result
    // unchanged.
    for (const qint64 announced : {qint64(-1), qint64(0), qint64(28), qint64(500), box.size() + qint64(4096)})
        QCOMPARE(openInPieces(box, _key, 100, announced), plaintext);
}

QTEST_GUILESS_MAIN(GcmStreamTest)
#include "gcm_stream_test.moc"
