// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "crypto/crypto_errors.h"
#include "crypto/crypto_service.h"
#include "crypto/primitives.h"

#include <QTest>
#include <QTimer>
#include <functional>

using namespace parlo;
using parlo::test::await;

namespace {

// Awaits `task` and reports whether it raised exactly `Error`.
template <typename Error, typename T> bool raises(QCoro::Task<T> task)
{
    // Catching by reference also accepts classes derived from Error; any other exception, or none
    // at all, gives false.
    try {
        await(std::move(task));
    } catch (const Error &) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

// Counts the ticks of a 20 ms timer while a task is awaited: the window's event loop
// keeps running only if the work happens elsewhere.
class TickCounter {
public:
    // The timer runs from construction for the counter's whole life; a timeout is counted only
    // when the event loop delivers it.
    TickCounter()
    {
        QObject::connect(&_timer, &QTimer::timeout, [this] { ++_ticks; });
        _timer.start(20);
    }
    // Resets the count before each await, so ticks() reports only the wait for this task.
    template <typename T> T await(QCoro::Task<T> task)
    {
        _ticks = 0;
        return test::await(std::move(task));
    }
    int ticks() const { return _ticks; }

private:
    QTimer _timer;
    int _ticks = 0;
};

} // namespace

// All slots share one CryptoService, so message keys it remembers carry from one test into the
// next until forgetMessageKeys runs.
class CryptoServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failuresAreTyped();
    void sizesOfEncodedResults();
    void freshNoncesGiveDifferentBoxes();
    void sealedBoxesRoundTripAtAnySize();
    void generatedKeyPairsAreClamped();
    void bothSidesAndOwnDevicesShareOneKey();
    void agreementDependsOnThePrivateKeyAlone();
    void rememberedKeysMatchFreshOnes();
    void derivationAndLargePayloadsKeepTheLoopRunning();

private:
    CryptoService _crypto;
    KeyPairData _alice;
    KeyPairData _bob;
    QByteArray _key;
};

// Runs once before every slot: two key pairs and a random key of crypto::keySize bytes reused
// throughout.
void CryptoServiceTest::initTestCase()
{
    _alice = await(_crypto.generateKeyPair());
    _bob = await(_crypto.generateKeyPair());
    _key = crypto::randomBytes(crypto::keySize);
}

void CryptoServiceTest::failuresAreTyped()
{
    const QByteArray master = crypto::randomBytes(32);
    // Wrapped under master, so unwrapping with _key later acts as a wrong password.
    const QString wrapped = await(_crypto.encryptPrivateKey(master, _alice.privateKey));
    const KeyPairData shortPrivate{_alice.privateKey.left(31), _alice.publicKey};
    // A box of 2 << 20 plaintext bytes (2 MiB) with one bit flipped halfway, large enough for the
    // case below that opens it on a worker.
    QByteArray largeBox = await(_crypto.aesEncrypt(QByteArray(2 << 20, 'x'), _key));
    largeBox[largeBox.size() / 2] = char(largeBox[largeBox.size() / 2] ^ 1);

    struct Case {
        const char *name;
        std::function<bool()> raisesExpected;
    };
    // Each case returns whether its call raised the expected type; QVERIFY2 reports the failing
    // case by name.
    const Case cases[] = {
        {"text not Base64",
         [&] { return raises<CryptoFormatError>(_crypto.aesDecryptFromBase64("a!b?", _key)); }},
        {"wrapped key not Base64",
         [&] { return raises<CryptoFormatError>(_crypto.decryptPrivateKey(master, "@@@@")); }},
        {"unwrapped with a wrong password",
         [&] { return raises<CryptoAuthenticationError>(_crypto.decryptPrivateKey(_key, wrapped)); }},
        {"box of 27 bytes",
         [&] { return raises<CryptoAuthenticationError>(_crypto.aesDecrypt(QByteArray(27, 0), _key)); }},
        {"damaged large box opened on a worker",
         [&] { return raises<CryptoAuthenticationError>(_crypto.aesDecrypt(largeBox, _key)); }},
        {"key of 31 bytes",
         [&] { return raises<CryptoArgumentError>(_crypto.aesEncrypt("x", _key.left(31))); }},
        {"private key to wrap of 31 bytes",
         [&] { return raises<CryptoArgumentError>(_crypto.encryptPrivateKey(master, _key.left(31))); }},
        {"empty peer key", [&] { return raises<CryptoArgumentError>(_crypto.sharedSecret(_alice, {})); }},
        {"empty peer key, remembered path",
         [&] { return raises<CryptoArgumentError>(_crypto.messageKey(_alice, {})); }},
        {"low-order peer key",
         [&] { return raises<CryptoArgumentError>(_crypto.sharedSecret(_alice, QByteArray(32, 0))); }},
        {"low-order peer key, remembered path",
         [&] { return raises<CryptoArgumentError>(_crypto.messageKey(_alice, QByteArray(32, 0))); }},
        {"own private key of 31 bytes",
         [&] { return raises<CryptoArgumentError>(_crypto.messageKey(shortPrivate, _bob.publicKey)); }},
    };
    // Cases run in order and stop at the first that succeeds or raises another type.
    for (const Case &c : cases)
        QVERIFY2(c.raisesExpected(), c.name);
}

// Base64 of n bytes has 4 * ceil(n / 3) characters, which ties each length below to a byte count.
void CryptoServiceTest::sizesOfEncodedResults()
{
    const QByteArray master = crypto::randomBytes(32);
    const QString authHash = await(_crypto.computeAuthHash(master));
    // 44 characters with exactly one '=' means 32 bytes.
    QCOMPARE(authHash.size(), 44);
    QVERIFY(authHash.endsWith('=') && !authHash.endsWith("=="));
    // 80 characters are 60 bytes: the 32-byte private key plus 28 bytes of nonce and tag.
    QCOMPARE(await(_crypto.encryptPrivateKey(master, _alice.privateKey)).size(), 80);
    // Even empty plaintext yields the 28-byte overhead, 40 characters.
    QCOMPARE(await(_crypto.aesEncryptToBase64(QByteArray(), _key)).size(), 40);
    // 32 bytes sealed become 60 bytes, again 80 characters.
    QCOMPARE(await(_crypto.aesEncryptToBase64(crypto::randomBytes(32), _key)).size(), 80);
    QCOMPARE(_alice.publicBase64().size(), 44);
    QCOMPARE(_alice.privateBase64().size(), 44);
}

// Each call draws a new nonce, so equal inputs give different boxes that both open.
void CryptoServiceTest::freshNoncesGiveDifferentBoxes()
{
    const QByteArray master = crypto::randomBytes(32);
    const QString first = await(_crypto.encryptPrivateKey(master, _alice.privateKey));
    const QString second = await(_crypto.encryptPrivateKey(master, _alice.privateKey));
    QVERIFY(first != second);
    QCOMPARE(await(_crypto.decryptPrivateKey(master, first)), _alice.privateKey);
    QCOMPARE(await(_crypto.decryptPrivateKey(master, second)), _alice.privateKey);

    const QString text = await(_crypto.aesEncryptToBase64("hello", _key));
    const QString again = await(_crypto.aesEncryptToBase64("hello", _key));
    QVERIFY(text != again);
    QCOMPARE(await(_crypto.aesDecryptFromBase64(again, _key)), QByteArray("hello"));
}

// Sizes around the point where sealing moves to a worker thread.
void CryptoServiceTest::sealedBoxesRoundTripAtAnySize()
{
    // Sizes from 0 to just past 3 MiB, straddling 1 << 20; each box is exactly 28 bytes longer, a
    // 12-byte nonce plus a 16-byte tag.
    for (const qsizetype size : {0, 1, 1000, (1 << 20) - 1, 1 << 20, (3 << 20) + 5}) {
        const QByteArray plaintext = crypto::randomBytes(size);
        const QByteArray box = await(_crypto.aesEncrypt(plaintext, _key));
        QCOMPARE(box.size(), size + 28);
        QCOMPARE(await(_crypto.aesDecrypt(box, _key)), plaintext);
    }
}

void CryptoServiceTest::generatedKeyPairsAreClamped()
{
    QVERIFY(_alice.privateKey != _bob.privateKey);
    for (int i = 0; i < 16; ++i) {
        const KeyPairData pair = await(_crypto.generateKeyPair());
        QCOMPARE(pair.privateKey.size(), 32);
        // Masks 0x07 and 0xC0 check that the first byte's low three bits are clear and that the
        // last byte's top bit is clear while the next is set.
        QCOMPARE(pair.privateKey[0] & 0x07, 0);
        QCOMPARE(pair.privateKey[31] & 0xC0, 0x40);
        // The stored public half must equal the one derived from the private key.
        QCOMPARE(pair.publicKey, crypto::x25519PublicKey(pair.privateKey));
    }
}

void CryptoServiceTest::bothSidesAndOwnDevicesShareOneKey()
{
    // messageKey(own pair, peer public) must give the same key from both sides.
    const QByteArray aliceSide = await(_crypto.messageKey(_alice, _bob.publicKey));
    const QByteArray bobSide = await(_crypto.messageKey(_bob, _alice.publicKey));
    QCOMPARE(aliceSide, bobSide);
    const QString content = await(_crypto.aesEncryptToBase64("hi Bob", aliceSide));
    QCOMPARE(await(_crypto.aesDecryptFromBase64(content, bobSide)), QByteArray("hi Bob"));

    // Another device holds the same pair, restored from its stored text.
    const KeyPairData otherDevice = KeyPairData::fromBase64(_alice.privateBase64(), _alice.publicBase64());
    // Agreeing with one's own public key gives the key shared between own devices; the two-step
    // sharedSecret-then-messageKey path must match it, and it must differ from the Alice-Bob key.
    const QByteArray ownKey = await(_crypto.messageKey(_alice, _alice.publicKey));
    const QByteArray otherDeviceKey =
        await(_crypto.messageKey(await(_crypto.sharedSecret(otherDevice, otherDevice.publicKey))));
    QCOMPARE(otherDeviceKey, ownKey);
    QVERIFY(ownKey != aliceSide);
    const QString note = await(_crypto.aesEncryptToBase64("to my laptop", ownKey));
    QCOMPARE(await(_crypto.aesDecryptFromBase64(note, otherDeviceKey)), QByteArray("to my laptop"));
}

// The stored public key only spares work; a pair whose public half is missing or wrong
// must agree exactly as its private key does.
void CryptoServiceTest::agreementDependsOnThePrivateKeyAlone()
{
    // The reference uses only the private key; the claimed public halves tried are empty,
    // truncated to 31 bytes, and someone else's.
    const QByteArray expected = crypto::x25519(_alice.privateKey, _bob.publicKey);
    for (const QByteArray &claimed : {QByteArray(), _alice.publicKey.left(31), _bob.publicKey}) {
        const KeyPairData pair{_alice.privateKey, claimed};
        QCOMPARE(await(_crypto.sharedSecret(pair, _bob.publicKey)), expected);
    }
}

void CryptoServiceTest::rememberedKeysMatchFreshOnes()
{
    const KeyPairData carol = await(_crypto.generateKeyPair());
    const QByteArray fresh = await(_crypto.messageKey(await(_crypto.sharedSecret(_alice, carol.publicKey))));
    // The first call computes and remembers the key; the second should come from memory, and both
    // must equal the fresh derivation.
    const QByteArray first = await(_crypto.messageKey(_alice, carol.publicKey));
    const QByteArray remembered = await(_crypto.messageKey(_alice, carol.publicKey));
    QCOMPARE(first, fresh);
    QCOMPARE(remembered, fresh);
    // Another own key with the same peer must not hit the first one's entry.
    QCOMPARE(await(_crypto.messageKey(_bob, carol.publicKey)),
             await(_crypto.messageKey(await(_crypto.sharedSecret(_bob, carol.publicKey)))));

    // Wiping the remembered keys must not alter byte arrays already returned, and recomputing
    // gives the same key.
    _crypto.forgetMessageKeys();
    QCOMPARE(remembered, fresh); // a key the caller holds survives the wipe
    QCOMPARE(await(_crypto.messageKey(_alice, carol.publicKey)), fresh);
}

void CryptoServiceTest::derivationAndLargePayloadsKeepTheLoopRunning()
{
    TickCounter loop;
    const QByteArray salt = crypto::randomBytes(16);
    // A salt differing only in the lowest bit of its last byte must give another master key.
    QByteArray otherSalt = salt;
    otherSalt[15] = char(otherSalt[15] ^ 1);

    const QByteArray masterKey = loop.await(_crypto.deriveMasterKey("pässwörd", salt));
    // With a 20 ms timer, two ticks mean the loop delivered timers at least twice while derivation
    // ran.
    QVERIFY2(loop.ticks() >= 2, "the event loop stalled while Argon2id ran");
    QCOMPARE(masterKey.size(), 32);
    QVERIFY(loop.await(_crypto.deriveMasterKey("pässwörd", otherSalt)) != masterKey);

    // 200 << 20 bytes, that is 200 MiB, each checked for the same loop activity while sealing and
    // opening.
    const QByteArray file(200 << 20, 'f');
    const QByteArray box = loop.await(_crypto.aesEncrypt(file, _key));
    QVERIFY2(loop.ticks() >= 2, "the event loop stalled while 200 MiB were sealed");
    const QByteArray opened = loop.await(_crypto.aesDecrypt(box, _key));
    QVERIFY2(loop.ticks() >= 2, "the event loop stalled while 200 MiB were opened");
    QVERIFY(opened == file);
}

QTEST_GUILESS_MAIN(CryptoServiceTest)
#include "crypto_service_test.moc"
