// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "crypto/base64.h"
#include "crypto/crypto_service.h"
#include "crypto/primitives.h"
#include "test_paths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace parlo;
using parlo::test::await;

// Known answers made by a separate implementation of the same formats.
class VectorsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void argon2idParametersMatch();
    void passwords();
    void hkdfLabels();
    void keyPairsFromSeeds();
    void messageKeys();
    void texts();
    void files();

private:
    // An absent group gives an empty array, so a test slot over a missing group loops zero times
    // and passes; only "passwords" is checked in initTestCase.
    QJsonArray _cases(const char *group) const { return _vectors.value(QLatin1String(group)).toArray(); }
    static QByteArray _hex(const QJsonValue &value)
    {
        // A missing key reads as an empty string and so gives empty bytes, which then fail the
        // comparison instead of throwing.
        return QByteArray::fromHex(value.toString().toLatin1());
    }
    static QByteArray _base64(const QJsonValue &value) { return decodeBase64(value.toString()); }
    static KeyPairData _sender(const QJsonObject &entry);

    QJsonObject _vectors;
    CryptoService _crypto;
};

void VectorsTest::initTestCase()
{
    // The vectors file sits in the test data directory, so the test fails here with the file's
    // path when that directory is wrong.
    QFile file(test::dataDir() + QStringLiteral("/crypto-vectors.json"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // Malformed JSON gives a null document whose object() is empty, so only the non-empty check on
    // the next line catches a bad file.
    _vectors = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY(!_cases("passwords").isEmpty());
}

// The vectors store only the sender's private key; the public half is derived here the same way
// the app derives it.
KeyPairData VectorsTest::_sender(const QJsonObject &entry)
{
    const QByteArray privateKey = _base64(entry.value("senderPrivateKeyB64"));
    return {privateKey, crypto::x25519PublicKey(privateKey)};
}

void VectorsTest::argon2idParametersMatch()
{
    const QJsonObject expected = _vectors.value("argon2id").toObject();
    // A default-constructed Argon2idParams holds the parameters compared here, so the vectors must
    // agree with it field by field.
    const crypto::Argon2idParams ours;
    QCOMPARE(expected.value("version").toInt(), 0x13);
    QCOMPARE(expected.value("parallelism").toInt(), int(ours.lanes));
    QCOMPARE(expected.value("memoryKiB").toInt(), int(ours.memoryKiB));
    QCOMPARE(expected.value("iterations").toInt(), int(ours.iterations));
    QCOMPARE(expected.value("tagLength").toInt(), int(ours.tagLength));
}

void VectorsTest::passwords()
{
    for (const QJsonValue &value : _cases("passwords")) {
        const QJsonObject entry = value.toObject();
        const QString password = entry.value("password").toString();
        const QByteArray privateKey = _base64(entry.value("privateKeyB64"));
        // Checks that the JSON string gives the same UTF-8 bytes the other implementation hashed,
        // so a failure here points at text encoding rather than at the key derivation.
        QCOMPARE(password.toUtf8().toHex(), entry.value("passwordUtf8Hex").toString().toLatin1());

        const QByteArray masterKey = await(_crypto.deriveMasterKey(password, _base64(entry.value("salt"))));
        // Comparing hex instead of raw bytes makes a failing QCOMPARE print readable values.
        QCOMPARE(masterKey.toHex(), _hex(entry.value("masterKeyHex")).toHex());
        QCOMPARE(await(_crypto.computeAuthHash(masterKey)), entry.value("authHash").toString());
        const QByteArray kek = await(_crypto.hkdfDerive(masterKey, QStringLiteral("kek")));
        QCOMPARE(kek.toHex(), _hex(entry.value("kekHex")).toHex());
        // The wrap nonce comes from the vector, so sealing is deterministic and the result can be
        // compared byte for byte with encPriv.
        const QByteArray wrapped = crypto::sealAesGcm(privateKey, kek, _hex(entry.value("wrapNonceHex")));
        QCOMPARE(encodeBase64(wrapped), entry.value("encPriv").toString());
        // Here only the master key and the encPriv text are given, so the service must derive the
        // key and find the nonce from those two alone.
        QCOMPARE(await(_crypto.decryptPrivateKey(masterKey, entry.value("encPriv").toString())), privateKey);
    }
}

void VectorsTest::hkdfLabels()
{
    for (const QJsonValue &value : _cases("hkdf")) {
        const QJsonObject entry = value.toObject();
        const QByteArray key =
            await(_crypto.hkdfDerive(_hex(entry.value("ikmHex")), entry.value("label").toString()));
        QCOMPARE(key.toHex(), _hex(entry.value("okmHex")).toHex());
    }
}

void VectorsTest::keyPairsFromSeeds()
{
    for (const QJsonValue &value : _cases("keyPairs")) {
        const QJsonObject entry = value.toObject();
        // The seed is clamped before the public key is derived; the expected private key in the
        // vector is the clamped form.
        const QByteArray privateKey = crypto::clampPrivateKey(_hex(entry.value("seedHex")));
        const KeyPairData pair{privateKey, crypto::x25519PublicKey(privateKey)};
        QCOMPARE(pair.privateBase64(), entry.value("privateKeyB64").toString());
        QCOMPARE(pair.publicBase64(), entry.value("publicKeyB64").toString());
    }
}

void VectorsTest::messageKeys()
{
    for (const QJsonValue &value : _cases("messageKeys")) {
        const QJsonObject entry = value.toObject();
        const QByteArray privateKey = _base64(entry.value("privateKeyB64"));
        const KeyPairData own{privateKey, crypto::x25519PublicKey(privateKey)};
        const QByteArray peer = _base64(entry.value("peerPublicKeyB64"));
        const QByteArray secret = await(_crypto.sharedSecret(own, peer));
        QCOMPARE(secret.toHex(), _hex(entry.value("sharedSecretHex")).toHex());
        // The message key is reached two ways, from the shared secret and from the key pair plus
        // peer key, and both must give the vector's value.
        QCOMPARE(await(_crypto.messageKey(secret)).toHex(), _hex(entry.value("messageKeyHex")).toHex());
        QCOMPARE(await(_crypto.messageKey(own, peer)).toHex(), _hex(entry.value("messageKeyHex")).toHex());
    }
}

void VectorsTest::texts()
{
    for (const QJsonValue &value : _cases("texts")) {
        const QJsonObject entry = value.toObject();
        const QByteArray text = entry.value("text").toString().toUtf8();
        const QString content = entry.value("content").toString();
        const QByteArray key =
            await(_crypto.messageKey(_sender(entry), _base64(entry.value("receiverPublicKeyB64"))));
        QCOMPARE(key.toHex(), _hex(entry.value("messageKeyHex")).toHex());
        // The text is sealed with the vector's nonce, and the base64 of the sealed bytes must
        // equal the stored content exactly.
        QCOMPARE(encodeBase64(crypto::sealAesGcm(text, key, _hex(entry.value("nonceHex")))), content);
        // Opening goes the other way through the service, from the base64 content back to the
        // UTF-8 text.
        QCOMPARE(await(_crypto.aesDecryptFromBase64(content, key)), text);
    }
}

void VectorsTest::files()
{
    for (const QJsonValue &value : _cases("files")) {
        const QJsonObject entry = value.toObject();
        const QByteArray file = _hex(entry.value("fileHex"));
        const QByteArray fileKey = _hex(entry.value("fileKeyHex"));
        const QString wrappedKey = entry.value("encryptedFileKey").toString();
        const QByteArray encrypted = _hex(entry.value("encryptedHex"));
        const QByteArray key =
            await(_crypto.messageKey(_sender(entry), _base64(entry.value("receiverPublicKeyB64"))));

        // The file body is sealed under its own file key; only that key is sealed under the
        // message key and sent as base64.
        QCOMPARE(crypto::sealAesGcm(file, fileKey, _hex(entry.value("fileNonceHex"))).toHex(),
                 encrypted.toHex());
        QCOMPARE(encodeBase64(crypto::sealAesGcm(fileKey, key, _hex(entry.value("keyNonceHex")))),
                 wrappedKey);
        // Order of a receiver: open the wrapped file key with the message key first, then open the
        // body with the key it gave.
        const QByteArray openedKey = await(_crypto.aesDecryptFromBase64(wrappedKey, key));
        QCOMPARE(await(_crypto.aesDecrypt(encrypted, openedKey)), file);
    }
}

QTEST_GUILESS_MAIN(VectorsTest)
#include "vectors_test.moc"
