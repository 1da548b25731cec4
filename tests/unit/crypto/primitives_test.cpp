// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/base64.h"
#include "crypto/crypto_errors.h"
#include "crypto/key_pair_data.h"
#include "crypto/primitives.h"

#include <QTest>

using namespace parlo;
using namespace parlo::crypto;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Runs `action` and reports whether it raised exactly `Error`.
template <typename Error, typename Action> bool raises(Action action)
{
    // Catching by reference also accepts derived classes, so raises<CryptoError> accepts any of
    // its subclasses.
    try {
        action();
    } catch (const Error &) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

} // namespace

class PrimitivesTest : public QObject {
    Q_OBJECT

private slots:
    void x25519KnownAnswers_data();
    void x25519KnownAnswers();
    void x25519RefusesLowOrderPoints_data();
    void x25519RefusesLowOrderPoints();
    void x25519RefusesWrongKeySizes();
    void hkdfKnownAnswer();
    void hkdfLabelsSeparateKeys();
    void aesGcmKnownAnswers_data();
    void aesGcmKnownAnswers();
    void sealedBoxFailsOnAnyFlippedBit();
    void sealedBoxRejectsShortOrWrongSizedInput();
    void boxOpenerAnswersAsFreshOpens();
    void argon2idKnownAnswer();
    void argon2idReportsBadParameters();
    void wipeSparesSharedBuffers();
    void base64IsStrict_data();
    void base64IsStrict();
};

// Each row gives a scalar, a u coordinate and the expected output, all as hex.
void PrimitivesTest::x25519KnownAnswers_data()
{
    QTest::addColumn<QByteArray>("scalar");
    QTest::addColumn<QByteArray>("u");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray alicePrivate = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray alicePublic = hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    const QByteArray bobPrivate = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const QByteArray bobPublic = hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const QByteArray shared = hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    QTest::newRow("RFC 7748 5.2 first")
        << hex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4")
        << hex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c")
        << hex("c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552");
    QTest::newRow("RFC 7748 5.2 second")
        << hex("4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d")
        << hex("e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493")
        << hex("95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957");
    // The last four rows chain together: each private key yields its public key, and each side
    // combining its private key with the other's public gets the same shared value.
    QTest::newRow("RFC 7748 6.1 Alice's public key") << alicePrivate << QByteArray() << alicePublic;
    QTest::newRow("RFC 7748 6.1 Bob's public key") << bobPrivate << QByteArray() << bobPublic;
    QTest::newRow("RFC 7748 6.1 Alice's side") << alicePrivate << bobPublic << shared;
    QTest::newRow("RFC 7748 6.1 Bob's side") << bobPrivate << alicePublic << shared;
}

// An empty u stands for the base point, that is the public key.
void PrimitivesTest::x25519KnownAnswers()
{
    QFETCH(QByteArray, scalar);
    QFETCH(QByteArray, u);
    QFETCH(QByteArray, expected);
    // Comparing hex makes a failure print readable bytes.
    QCOMPARE((u.isEmpty() ? x25519PublicKey(scalar) : x25519(scalar, u)).toHex(), expected.toHex());
}

void PrimitivesTest::x25519RefusesLowOrderPoints_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::newRow("zero") << QByteArray(32, 0);
    QTest::newRow("one") << hex("0100000000000000000000000000000000000000000000000000000000000000");
    QTest::newRow("p - 1") << hex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
    QTest::newRow("order 8") << hex("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800");
}

// A fresh clamped key each run; each listed point must be refused rather than produce an output.
void PrimitivesTest::x25519RefusesLowOrderPoints()
{
    QFETCH(QByteArray, point);
    const QByteArray privateKey = clampPrivateKey(randomBytes(keySize));
    QVERIFY(raises<CryptoArgumentError>([&] { x25519(privateKey, point); }));
}

void PrimitivesTest::x25519RefusesWrongKeySizes()
{
    const QByteArray good = clampPrivateKey(randomBytes(keySize));
    const QByteArray peer = x25519PublicKey(clampPrivateKey(randomBytes(keySize)));
    QVERIFY(raises<CryptoArgumentError>([&] { x25519(good, QByteArray()); }));
    QVERIFY(raises<CryptoArgumentError>([&] { x25519(good, peer.left(31)); }));
    // A 33-byte scalar, one byte too long.
    QVERIFY(raises<CryptoArgumentError>([&] { x25519(good + 'x', peer); }));
    QVERIFY(raises<CryptoArgumentError>([&] { x25519PublicKey(good.left(31)); }));
    QCOMPARE(x25519(good, peer).size(), keySize);
}

// RFC 5869 test case 3: empty salt and info; our output is the first 32 bytes.
void PrimitivesTest::hkdfKnownAnswer()
{
    QCOMPARE(hkdfSha256(QByteArray(22, '\x0b'), QByteArray()).toHex(),
             QByteArray("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"));
}

// The labels "auth" and "kek" must give distinct keySize outputs for empty, all-zero, random
// 32-byte and 7-byte inputs, neither equal to the input.
void PrimitivesTest::hkdfLabelsSeparateKeys()
{
    for (const QByteArray &input : {QByteArray(), QByteArray(32, 0), randomBytes(32), randomBytes(7)}) {
        const QByteArray auth = hkdfSha256(input, "auth");
        const QByteArray kek = hkdfSha256(input, "kek");
        QCOMPARE(auth.size(), keySize);
        QVERIFY(auth != kek);
        QVERIFY(auth != input && kek != input);
    }
}

void PrimitivesTest::aesGcmKnownAnswers_data()
{
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<QByteArray>("ciphertextAndTag");
    // Test cases 13 and 14 of the published GCM test vectors (NIST's validation set).
    QTest::newRow("AES-256 empty") << QByteArray() << hex("530f8afbc74536b9a963b4f1c4cb738b");
    QTest::newRow("AES-256 one block")
        << QByteArray(16, 0) << hex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
}

// The box must equal the nonce followed by the vector's ciphertext and tag; with empty plaintext
// that is only the 16-byte tag, and opening must round-trip.
void PrimitivesTest::aesGcmKnownAnswers()
{
    QFETCH(QByteArray, plaintext);
    QFETCH(QByteArray, ciphertextAndTag);
    const QByteArray key(32, 0);
    const QByteArray nonce(12, 0);
    const QByteArray box = sealAesGcm(plaintext, key, nonce);
    QCOMPARE(box.toHex(), (nonce + ciphertextAndTag).toHex());
    QCOMPARE(openAesGcm(box, key), plaintext);
}

void PrimitivesTest::sealedBoxFailsOnAnyFlippedBit()
{
    const QByteArray key = randomBytes(keySize);
    const QByteArray box = sealAesGcm("hello", key, randomBytes(nonceSize));
    // One opener through all of them, its key set up by the box before.
    BoxOpener opener;
    QCOMPARE(opener.open(box, key), QByteArray("hello"));
    // The "hello" box is 12 + 5 + 16 = 33 bytes, giving 264 single-bit flips, each refused by
    // openAesGcm and by the reused opener.
    for (qsizetype byte = 0; byte < box.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray damaged = box;
            damaged[byte] = char(damaged[byte] ^ (1 << bit));
            QVERIFY2(raises<CryptoAuthenticationError>([&] { openAesGcm(damaged, key); }) &&
                         raises<CryptoAuthenticationError>([&] { opener.open(damaged, key); }),
                     qPrintable(QStringLiteral("byte %1 bit %2").arg(byte).arg(bit)));
        }
    }
    QVERIFY(raises<CryptoAuthenticationError>([&] { openAesGcm(box, randomBytes(keySize)); }));
    QVERIFY(raises<CryptoAuthenticationError>([&] { opener.open(box, randomBytes(keySize)); }));
    // After all the refusals the right key still opens, so failed opens leave the opener usable.
    QCOMPARE(openAesGcm(box, key), QByteArray("hello"));
    QCOMPARE(opener.open(box, key), QByteArray("hello"));
}

void PrimitivesTest::sealedBoxRejectsShortOrWrongSizedInput()
{
    const QByteArray key = randomBytes(keySize);
    // Empty and 27 bytes are under the 28-byte minimum; 28 zero bytes have the length of an
    // empty-plaintext box, but the tag does not verify.
    QVERIFY(raises<CryptoAuthenticationError>([&] { openAesGcm(QByteArray(), key); }));
    QVERIFY(raises<CryptoAuthenticationError>([&] { openAesGcm(QByteArray(27, 0), key); }));
    QVERIFY(raises<CryptoAuthenticationError>([&] { openAesGcm(QByteArray(28, 0), key); }));
    // Wrong sizes raise argument errors instead: a 16-byte key, an 8-byte nonce, and a 64-byte key
    // on open even though that box is not authentic either.
    QVERIFY(raises<CryptoArgumentError>([&] { sealAesGcm("x", key.left(16), randomBytes(nonceSize)); }));
    QVERIFY(raises<CryptoArgumentError>([&] { sealAesGcm("x", key, randomBytes(8)); }));
    QVERIFY(raises<CryptoArgumentError>([&] { openAesGcm(QByteArray(40, 0), key + key); }));
}

// An opener kept across boxes, as a history uses one: each box opens under its own key
// whatever the box before it was, opened, refused or malformed, and after a forget.
void PrimitivesTest::boxOpenerAnswersAsFreshOpens()
{
    const QByteArray first = randomBytes(keySize);
    const QByteArray second = randomBytes(keySize);
    const QByteArray underFirst = sealAesGcm("under the first key", first, randomBytes(nonceSize));
    const QByteArray alsoUnderFirst = sealAesGcm("and another", first, randomBytes(nonceSize));
    const QByteArray underSecond = sealAesGcm("under the second key", second, randomBytes(nonceSize));
    BoxOpener opener;
    QCOMPARE(opener.open(underFirst, first), QByteArray("under the first key"));
    QCOMPARE(opener.open(alsoUnderFirst, first), QByteArray("and another"));
    QVERIFY(raises<CryptoAuthenticationError>([&] { opener.open(underSecond, first); }));
    QCOMPARE(opener.open(underSecond, second), QByteArray("under the second key"));
    QVERIFY(raises<CryptoAuthenticationError>([&] { opener.open(underFirst, second); }));
    QCOMPARE(opener.open(underFirst, first), QByteArray("under the first key"));
    QVERIFY(raises<CryptoAuthenticationError>([&] { opener.open(QByteArray(27, 0), first); }));
    QVERIFY(raises<CryptoArgumentError>([&] { opener.open(underFirst, first.left(16)); }));
    QCOMPARE(opener.open(alsoUnderFirst, first), QByteArray("and another"));
    opener.forget();
    QCOMPARE(opener.open(underSecond, second), QByteArray("under the second key"));
    // A box of empty plaintext opens to an empty array.
    QCOMPARE(opener.open(QByteArray(sealAesGcm({}, second, randomBytes(nonceSize))), second), QByteArray());
}

// RFC 9106 section 5.3, through the call that derives master keys.
void PrimitivesTest::argon2idKnownAnswer()
{
    // 32 KiB of memory, 3 passes and 4 lanes, with a secret and associated data beside password
    // and salt.
    const QByteArray tag = argon2id({.password = QByteArray(32, '\x01'),
                                     .salt = QByteArray(16, '\x02'),
                                     .secret = QByteArray(8, '\x03'),
                                     .associatedData = QByteArray(12, '\x04'),
                                     .memoryKiB = 32,
                                     .iterations = 3,
                                     .lanes = 4,
                                     .tagLength = 32});
    QCOMPARE(tag.toHex(), QByteArray("0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"));
}

void PrimitivesTest::argon2idReportsBadParameters()
{
    // A 5-byte salt and zero lanes must each raise some CryptoError.
    QVERIFY(raises<CryptoError>([] { argon2id({.password = "pw", .salt = "short"}); }));
    QVERIFY(raises<CryptoError>([] { argon2id({.password = "pw", .salt = QByteArray(16, 0), .lanes = 0}); }));
}

void PrimitivesTest::wipeSparesSharedBuffers()
{
    QByteArray ours = randomBytes(keySize);
    // Implicit sharing: theirs points at the same buffer as ours.
    const QByteArray theirs = ours;
    // Built from pointer and size, this is a deep copy that wipe cannot reach.
    const QByteArray before(theirs.constData(), theirs.size());
    wipe(ours);
    QVERIFY(ours.isEmpty());
    // wipe empties ours but must leave the bytes still shared with theirs intact.
    QCOMPARE(theirs, before);
}

void PrimitivesTest::base64IsStrict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("padded") << "AAECAw==" << true << hex("00010203");
    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("plus and slash") << "+/8=" << true << hex("fbff");
    QTest::newRow("missing padding") << "AAECAw" << false << QByteArray();
    QTest::newRow("lone character") << "A" << false << QByteArray();
    QTest::newRow("blank inside") << "AA ECAw=" << false << QByteArray();
    QTest::newRow("trailing newline") << "AAECAw==\n" << false << QByteArray();
    QTest::newRow("URL alphabet") << "-_8=" << false << QByteArray();
    QTest::newRow("data after padding") << "AA==AA==" << false << QByteArray();
    QTest::newRow("padding inside") << "A=AA" << false << QByteArray();
    QTest::newRow("three padding characters") << "A===" << false << QByteArray();
    QTest::newRow("only padding") << "====" << false << QByteArray();
    QTest::newRow("leading blanks") << "    AAECAw==" << false << QByteArray();
    QTest::newRow("trailing blanks") << "AAECAw==    " << false << QByteArray();
    QTest::newRow("trailing newlines") << "AAEC\n\n\n\n" << false << QByteArray();
    QTest::newRow("hyphen at the end") << "AAE-" << false << QByteArray();
    QTest::newRow("one byte") << "/w==" << true << hex("ff");
    QTest::newRow("two bytes") << "//8=" << true << hex("ffff");
    QTest::newRow("non-Latin") << QStringLiteral("密码密码") << false << QByteArray();
    QTest::newRow("Latin-1 letter") << QStringLiteral("AAé=") << false << QByteArray();
    // 300 bytes divide by 3, so they encode to 400 characters with no padding.
    QTest::newRow("long") << QString::fromLatin1(QByteArray(300, '\x5a').toBase64()) << true
                          << QByteArray(300, '\x5a');
}

void PrimitivesTest::base64IsStrict()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    // A buffer that held a longer text before keeps nothing of it.
    QByteArray reused(64, 'x');
    if (valid) {
        QCOMPARE(decodeBase64(text), bytes);
        // The reused buffer's 64 'x' must give way to exactly the decoded bytes, shrinking it.
        decodeBase64Into(text, reused);
        QCOMPARE(reused, bytes);
        // Encoding must give back the exact text, so each accepted string is the one canonical
        // form of its bytes.
        QCOMPARE(encodeBase64(bytes), text);
    } else {
        QVERIFY(raises<CryptoFormatError>([&] { decodeBase64(text); }));
        QVERIFY(raises<CryptoFormatError>([&] { decodeBase64Into(text, reused); }));
        // KeyPairData::fromBase64 applies the same strictness to either argument.
        QVERIFY(raises<CryptoFormatError>([&] { KeyPairData::fromBase64(text, "AAECAw=="); }));
        QVERIFY(raises<CryptoFormatError>([&] { KeyPairData::fromBase64("AAECAw==", text); }));
    }
}

QTEST_GUILESS_MAIN(PrimitivesTest)
#include "primitives_test.moc"
