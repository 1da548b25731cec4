// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "crypto/crypto_errors.h"
#include "models/file_metadata.h"
#include "network/cancel_token.h"
#include "server_process.h"
#include "signed_in_client.h"
#include "utils/errors.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// Fills size / 4 random 32-bit words from the start of the buffer.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// As the sending chat view writes it.
QString storedFileMetadata(const FileUploadInfo &info)
{
    // This overload builds the metadata from the upload result, with the name and sealed size the
    // upload reported.
    return parlo::storedFileMetadata(info.fileId, info.encryptedFileKey, info.originalName, info.size);
}

// Keeps the order of the list, so comparisons also check the server's ordering.
QList<qint64> idsOf(const QList<Message> &messages)
{
    QList<qint64> ids;
    for (const Message &m : messages)
        ids << m.id;
    return ids;
}

} // namespace

// One server and four clients are shared by all slots, and state carries over between them. The
// friendship made in initTestCase and the messages each test posts are visible to the tests that
// follow.
class MessagingFlowTest : public QObject {
    Q_OBJECT

    QTemporaryDir _serverData; // where the server keeps the files it stores
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<SignedInClient> _alice, _aliceLaptop, _bob, _carol;
    // Device ids passed as the sending and receiving device of a message.
    const std::optional<QString> _desk = QStringLiteral("desk-1");
    const std::optional<QString> _laptop = QStringLiteral("laptop-2");

    std::unique_ptr<SignedInClient> _account(const QString &name, const QString &invite)
    {
        // Each account gets its own client and preferences folder, registered with one of the
        // server's invite codes.
        auto client = std::make_unique<SignedInClient>(_server->baseUrl());
        client->registerAccount(name, invite);
        return client;
    }

    // The newest message between `from` and `to`, read on the receiving side.
    Message _newestFor(SignedInClient &reader, qint64 peer)
    {
        // A limit of 1 returns only the newest message. It throws rather than using QVERIFY so it
        // can be used inside expressions.
        const QList<Message> history =
            await(reader.messaging().getHistory(peer, std::nullopt, std::nullopt, 1));
        if (history.size() != 1)
            throw std::runtime_error("no newest message");
        return history.first();
    }

private slots:
    void initTestCase()
    {
        // The server accepts the three invite codes, one for each account it registers.
        _server = std::make_unique<ServerProcess>(QStringList{"I1", "I2", "I3"}, _serverData.path());
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = _account("alice", "I1");
        _bob = _account("bob", "I2");
        _carol = _account("carol", "I3");
        // The laptop signs in to alice's existing account, so it shares her id and key pair.
        _aliceLaptop = std::make_unique<SignedInClient>(_server->baseUrl());
        _aliceLaptop->login("alice");

        const Friend bob = await(_alice->messaging().addFriend("bob"));
        QCOMPARE(bob.id, _bob->id());
        QCOMPARE(bob.idPub, _bob->publicKey());
    }

    void friends()
    {
        // Only alice added bob, yet bob lists her, so a friendship shows on both sides.
        const QList<Friend> ofBob = await(_bob->messaging().getFriends());
        QCOMPARE(ofBob.size(), 1);
        QCOMPARE(ofBob.first().id, _alice->id());
        QCOMPARE(ofBob.first().idPub, _alice->publicKey());
        // The server's refusal reaches the caller with its own text.
        try {
            await(_alice->messaging().addFriend("nobody"));
            QFAIL("unknown user added");
        } catch (const ApiException &e) {
            QVERIFY(!e.message().isEmpty());
        }
    }

    void textBothWays()
    {
        const QString hello = QStringLiteral("你好, Bob 👋");
        // The stored content is ciphertext. Each side decrypts with the other side's public key,
        // so both derive the same pair key.
        const Message sent =
            await(_alice->messaging().sendText(_bob->id(), hello, _bob->publicKey(), _desk, std::nullopt));
        QCOMPARE(sent.type, QStringLiteral("text"));
        QVERIFY(sent.content != hello);
        QCOMPARE(sent.senderDeviceId, _desk);
        const Message received = _newestFor(*_bob, _alice->id());
        QCOMPARE(received.id, sent.id);
        QCOMPARE(await(_bob->messaging().decryptText(received, _alice->publicKey())), hello);
        QCOMPARE(await(_alice->messaging().decryptText(sent, _bob->publicKey())), hello);

        const Message reply = await(
            _bob->messaging().sendText(_alice->id(), "hi", _alice->publicKey(), std::nullopt, std::nullopt));
        QCOMPARE(await(_alice->messaging().decryptText(_newestFor(*_alice, _bob->id()), _bob->publicKey())),
                 QStringLiteral("hi"));
        // Message ids grow with the order of sending.
        QVERIFY(reply.id > sent.id);
    }

    void undecryptable()
    {
        const Message sent = await(_alice->messaging().sendText(_bob->id(), "secret", _bob->publicKey(),
                                                                std::nullopt, std::nullopt));
        // Under another pair's key the tag does not verify.
        QVERIFY(awaitError(_bob->messaging().decryptText(sent, _carol->publicKey())));
        // Bytes that open but are not UTF-8 are refused, not repaired.
        const QByteArray key =
            await(_alice->crypto.messageKey(_alice->session.keyPair, _bob->session.keyPair.publicKey));
        Message broken = sent;
        broken.content = await(_alice->crypto.aesEncryptToBase64(QByteArray("ok \xff\xfe"), key));
        QVERIFY(awaitError(_bob->messaging().decryptText(broken, _alice->publicKey())));
        // A failed encryption posts nothing.
        const qint64 newest = _newestFor(*_bob, _alice->id()).id;
        // An empty public key makes the encryption fail. The newest id before and after shows
        // nothing reached the server.
        QVERIFY(awaitError(
            _alice->messaging().sendText(_bob->id(), "lost", QString(), std::nullopt, std::nullopt)));
        QCOMPARE(_newestFor(*_bob, _alice->id()).id, newest);
    }

    void historyOrderAndLimit()
    {
        QList<qint64> sent;
        for (int i = 0; i < 3; ++i)
            sent.prepend(await(_alice->messaging().sendText(_bob->id(), QString::number(i), _bob->publicKey(),
                                                            std::nullopt, std::nullopt))
                             .id);
        const QList<Message> history =
            await(_bob->messaging().getHistory(_alice->id(), std::nullopt, std::nullopt, 3));
        QCOMPARE(idsOf(history), sent);
        QCOMPARE(idsOf(await(_bob->messaging().getHistory(_alice->id(), std::nullopt, std::nullopt, 1))),
                 sent.mid(0, 1));
    }

    void recallAndBurn()
    {
        MessagingService alice = _alice->messaging();
        MessagingService bob = _bob->messaging();
        const Message normal =
            await(alice.sendText(_bob->id(), "oops", _bob->publicKey(), std::nullopt, std::nullopt));
        const Message burning =
            await(alice.sendText(_bob->id(), "once", _bob->publicKey(), std::nullopt, std::nullopt, true));
        QVERIFY(burning.burnAfter);
        QVERIFY(!normal.burnAfter);

        // Only the sender recalls; only the receiver burns, and only burn-after-read messages.
        QVERIFY(awaitError(bob.recall(normal.id)));
        QVERIFY(awaitError(alice.burn(burning.id)));
        QVERIFY(awaitError(bob.burn(normal.id)));
        await(alice.recall(normal.id));
        await(bob.burn(burning.id));

        // With no limit, the recalled message stays as a recalled entry while the burned one is
        // gone.
        const QList<Message> history = await(bob.getHistory(_alice->id(), std::nullopt, std::nullopt));
        const auto recalled = std::find_if(history.cbegin(), history.cend(),
                                           [&](const Message &m) { return m.id == normal.id; });
        QVERIFY(recalled != history.cend());
        QVERIFY(recalled->isRecalled());
        QVERIFY(!idsOf(history).contains(burning.id));
    }

    void ownDevices()
    {
        const QString note = QStringLiteral("to my laptop");
        // A note to herself, from the desk to the laptop, with her own id as the peer.
        const Message sent =
            await(_alice->messaging().sendText(_alice->id(), note, _alice->publicKey(), _desk, _laptop));
        MessagingService laptop = _aliceLaptop->messaging();
        const QList<Message> history = await(laptop.getHistory(_alice->id(), _desk, _laptop));
        QCOMPARE(idsOf(history), QList<qint64>{sent.id});
        QCOMPARE(await(laptop.decryptText(history.first(), _aliceLaptop->publicKey())), note);

        // The laptop's rows show the desk as an own-device conversation alongside the row with
        // bob.
        const QList<Conversation> rows = await(laptop.getConversations(_laptop));
        const auto deskRow = std::find_if(rows.cbegin(), rows.cend(),
                                          [&](const Conversation &c) { return c.deviceId == _desk; });
        QVERIFY(deskRow != rows.cend());
        QCOMPARE(deskRow->peerId, _alice->id());
        QVERIFY(deskRow->isOwnDevice());
        QVERIFY(std::any_of(rows.cbegin(), rows.cend(), [&](const Conversation &c) {
            return c.peerId == _bob->id() && !c.isOwnDevice();
        }));
        // Without this device's id the own-device rows stay out.
        const QList<Conversation> friendsOnly = await(laptop.getConversations(std::nullopt));
        QVERIFY(std::none_of(friendsOnly.cbegin(), friendsOnly.cend(),
                             [](const Conversation &c) { return c.isOwnDevice(); }));
    }

    void filesRoundTrip_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        // 5 MiB plus 3 bytes, so the size is not a round multiple.
        QTest::newRow("several MiB") << qsizetype(5 << 20) + 3;
    }

    void filesRoundTrip()
    {
        QFETCH(qsizetype, size);
        const QByteArray bytes = randomBytes(size);
        qint64 lastTotal = 0;
        const FileUploadInfo info = await(_alice->files().uploadEncryptedFile(
            bytes, "report.pdf", _bob->publicKey(), [&](qint64, qint64 total) { lastTotal = total; }));
        // The sealed copy is 28 bytes longer than the plaintext, which holds for the empty file
        // too.
        QCOMPARE(info.size, size + 28);
        QCOMPARE(info.originalName, QStringLiteral("report.pdf"));
        // Progress may report a total above the sealed size, but never below it.
        QVERIFY(lastTotal >= size + 28);
        // The stored copy is sealed, whatever the name.
        QFile stored(QDir(_serverData.path()).filePath(QStringLiteral("files/%1.bin").arg(info.fileId)));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.size(), size + 28);
        // The first 64 plaintext bytes must not appear in the stored copy. An empty array is found
        // in any data, so the empty row skips the check.
        QVERIFY(size == 0 || !stored.readAll().contains(bytes.left(64)));

        // The receiver may read the file once a message refers to it.
        const QString metadata = storedFileMetadata(info);
        const Message message = await(_alice->messaging().sendFileMessage(
            "report.pdf", metadata, _bob->id(), std::nullopt, std::nullopt, "file"));
        QCOMPARE(message.type, QStringLiteral("file"));
        QCOMPARE(message.content, QStringLiteral("report.pdf"));
        QCOMPARE(message.metadata, metadata);
        QVERIFY(!message.burnAfter);

        // Starts at -1 because an empty download may report no progress, so only non-empty rows
        // check it.
        qint64 received = -1;
        QCOMPARE(
            await(_bob->files().downloadDecryptedFile(info.encryptedFileKey, info.fileId, _alice->publicKey(),
                                                      [&](qint64 done, qint64) { received = done; })),
            bytes);
        QVERIFY(size == 0 || received == size + 28);
        // The sender can open her own upload as well, using the receiver's public key.
        QCOMPARE(await(_alice->files().downloadDecryptedFile(info.encryptedFileKey, info.fileId,
                                                             _bob->publicKey())),
                 bytes);
    }

    void freshKeysPerFile()
    {
        const QByteArray bytes("same bytes");
        // Two sealings of the same bytes for the same receiver must differ in both ciphertext and
        // sealed key, so each file gets its own key.
        const FileEncryptResult first = await(_alice->files().encryptFile(bytes, _bob->publicKey()));
        const FileEncryptResult second = await(_alice->files().encryptFile(bytes, _bob->publicKey()));
        QVERIFY(first.encrypted != second.encrypted);
        QVERIFY(first.encryptedFileKey != second.encryptedFileKey);
        QCOMPARE(first.encryptedFileKey.size(), 80);
    }

    void uploadCancel()
    {
        CancelToken token;
        const QByteArray bytes = randomBytes(8 << 20);
        // The progress callback cancels at its first report, and the same token is handed to the
        // upload so it sees the cancel.
        auto upload = _alice->files().uploadEncryptedFile(
            bytes, "big.bin", _bob->publicKey(), [&](qint64, qint64) { token.cancel(); }, &token);
        try {
            await(std::move(upload));
            QFAIL("a cancelled upload completed");
        } catch (const NetworkFailure &failure) {
            QCOMPARE(failure.kind(), NetworkFailure::Kind::Cancelled);
            // friendlyError maps a cancel to its own user-facing text.
            QCOMPARE(friendlyError(failure), QStringLiteral("已取消"));
        }
    }

    void tamperedDownloadFails()
    {
        const FileUploadInfo info =
            await(_alice->files().uploadEncryptedFile(randomBytes(4096), "a.txt", _bob->publicKey()));
        await(_alice->messaging().sendFileMessage("a.txt", storedFileMetadata(info), _bob->id(), std::nullopt,
                                                  std::nullopt, "file"));
        QFile stored(QDir(_serverData.path()).filePath(QStringLiteral("files/%1.bin").arg(info.fileId)));
        QVERIFY(stored.open(QIODevice::ReadWrite));
        QByteArray sealed = stored.readAll();
        // Flips one bit inside the 4096 + 28 sealed bytes and writes the whole copy back over the
        // stored file.
        sealed[2000] = char(sealed[2000] ^ 1);
        stored.seek(0);
        stored.write(sealed);
        stored.close();
        // Only CryptoAuthenticationError is caught, so any other error type still fails the test.
        try {
            await(
                _bob->files().downloadDecryptedFile(info.encryptedFileKey, info.fileId, _alice->publicKey()));
            QFAIL("tampered bytes opened");
        } catch (const CryptoAuthenticationError &) {
        }
    }
};

// A QCoreApplication is enough because the tests use no widgets.
QTEST_GUILESS_MAIN(MessagingFlowTest)
#include "tst_messaging_flow.moc"
