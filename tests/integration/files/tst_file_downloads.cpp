// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "models/file_metadata.h"
#include "models/record_reader.h"
#include "screens/chat/chat_history.h"
#include "server_process.h"
#include "services/file_saving.h"
#include "services/file_sending.h"
#include "signed_in_client.h"
#include "tcp_proxy.h"
#include "test_files.h"
#include "utils/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// Large enough that half of it is more than the buffers of the sockets on the way hold,
// so that a cut at half loses what was on its way.
constexpr qsizetype cutSize = qsizetype(64) << 20;
// What a download says when its answer breaks off.
const QString cutText = QStringLiteral("网络异常（200）");

} // namespace

// Files saved from a chat are opened into their folder as they arrive and named only once
// they have verified.
class FileDownloadsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<SignedInClient> _alice, _bob;

    // `sealed` stored on the server as Alice's upload, and her message to Bob that carries it.
    Message _upload(const QByteArray &sealed, const QString &encryptedFileKey, const QString &name)
    {
        const nlohmann::json reply = await(
            _alice->api.uploadFile(QStringLiteral("/api/files"), sealed, QStringLiteral("encrypted.bin")));
        const RecordReader stored(reply);
        return await(_alice->messaging().sendFileMessage(
            name, storedFileMetadata(stored.requiredInteger("fileId"), encryptedFileKey, name, sealed.size()),
            _bob->id(), std::nullopt, std::nullopt, QStringLiteral("file")));
    }

    // Bob's partial download of `message` in the cache of his client `bob`.
    static QString _partOf(const SignedInClient &bob, const Message &message)
    {
        return QDir(bob.preferencesFolder())
            .filePath(QStringLiteral("cache/downloads/%1/%2.part")
                          .arg(bob.id())
                          .arg(*FileMetadata::read(message.metadata).fileId));
    }

    // Bob's save of Alice's `message`; the path, or the failure's text.
    QString _save(SignedInClient &bob, const Message &message, const QString &folder)
    {
        const FileMetadata metadata = FileMetadata::read(message.metadata);
        try {
            return await(bob.files().downloadDecryptedFileInto(*metadata.encryptedFileKey, *metadata.fileId,
                                                               _alice->publicKey(), {folder},
                                                               message.content));
        } catch (const std::exception &e) {
            return friendlyError(e);
        }
    }

    // A file of `size` random bytes from Alice to Bob, stored on the server.
    Message _stored(qint64 size, QByteArray *plaintext)
    {
        *plaintext = QByteArray(size, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(plaintext->data()), size / 4);
        const FileEncryptResult sealed = await(_alice->files().encryptFile(*plaintext, _bob->publicKey()));
        return _upload(sealed.encrypted, sealed.encryptedFileKey, QStringLiteral("report.pdf"));
    }

private slots:
    void initTestCase()
    {
        _server = std::make_unique<ServerProcess>(QStringList{"D1", "D2"});
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = std::make_unique<SignedInClient>(_server->baseUrl());
        _alice->registerAccount("alice", "D1");
        _bob = std::make_unique<SignedInClient>(_server->baseUrl());
        _bob->registerAccount("bob", "D2");
        await(_alice->messaging().addFriend("bob"));
    }

    // A stored file that does not verify, or a download cut off halfway, leaves no file
    // under any name in the folder and fails with the text of its cause.
    void faultsLeaveNoFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong tag") << "tag" << QStringLiteral("加密数据无效或已损坏");
        QTest::newRow("short body") << "short" << QStringLiteral("加密数据无效或已损坏");
        QTest::newRow("cut halfway") << "cut" << cutText;
    }

    void faultsLeaveNoFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        const QByteArray file = QByteArray(cutSize, 'd') + "end";
        const FileEncryptResult sealed = await(_alice->files().encryptFile(file, _bob->publicKey()));
        QByteArray stored = sealed.encrypted;
        if (fault == "tag")
            stored.back() = char(stored.back() ^ 1);
        else if (fault == "short")
            stored.truncate(stored.size() / 2);
        const Message message = _upload(stored, sealed.encryptedFileKey, "notes.bin");

        TcpProxy proxy(quint16(_server->baseUrl().port()));
        SignedInClient bob(proxy.url());
        bob.login("bob");
        if (fault == "cut")
            proxy.cutAfter(stored.size() / 2);
        QTemporaryDir folder;
        QCOMPARE(_save(bob, message, folder.path()), error);
        QCOMPARE(filesIn(folder.path()), QStringList());
    }

    // The largest file, sent from disk and saved from the chat, lands byte for byte.
    void largestFileArrivesWhole()
    {
        QTemporaryDir work;
        const QString source = work.filePath("film.mkv");
        QVERIFY(writeRandomFile(source, 200));

        const FileSender sender(_alice->messaging(), _alice->files(), nullptr, _alice->session, std::nullopt);
        const Message sent = await(sender.send(FileContent::onDisk(source, maxFileBytes), "film.mkv",
                                               FileRecipient{_bob->id(), _bob->publicKey(), {}}),
                                   std::chrono::seconds(120));
        const QString saved =
            await(saveMessageFile(_bob->files(), sent, _alice->publicKey(),
                                  SaveFolders{work.filePath("inbox"), std::nullopt, {}, {}}),
                  std::chrono::seconds(120));
        QCOMPARE(saved, work.filePath("inbox/film.mkv"));
        QCOMPARE(hashOf(saved), hashOf(source));
        QCOMPARE(filesIn(work.filePath("inbox")), QStringList{"film.mkv"});
    }

    // A download cut off halfway keeps its ciphertext in the cache; the next attempt asks
    // only for the rest, and the file is whole. A server that answers the range request
    // with the whole file starts it afresh, and the file is whole too.
    void cutDownloadResumes_data()
    {
        QTest::addColumn<bool>("serverKnowsRanges");
        QTest::newRow("range answered") << true;
        QTest::newRow("range ignored") << false;
    }

    void cutDownloadResumes()
    {
        QFETCH(bool, serverKnowsRanges);
        QByteArray plaintext;
        const Message message = _stored(cutSize, &plaintext);
        const qint64 sealedSize = plaintext.size() + 28;
        TcpProxy proxy(quint16(_server->baseUrl().port()));
        if (!serverKnowsRanges)
            proxy.hideRanges();
        SignedInClient bob(proxy.url());
        bob.login("bob");
        QTemporaryDir folder;

        proxy.cutAfter(sealedSize / 2);
        QCOMPARE(_save(bob, message, folder.path()), cutText);
        QCOMPARE(filesIn(folder.path()), QStringList());
        // Up to half: what had come when the answer broke off.
        const qint64 kept = QFileInfo(_partOf(bob, message)).size();
        QVERIFY2(kept > sealedSize / 4 && kept < sealedSize / 2, qPrintable(QString::number(kept)));

        proxy.restore();
        proxy.resetCount();
        QCOMPARE(_save(bob, message, folder.path()), folder.filePath("report.pdf"));
        QCOMPARE(readFile(folder.filePath("report.pdf")), plaintext);
        QVERIFY(!QFile::exists(_partOf(bob, message)));
        // The body and a head of a few hundred bytes.
        const qint64 body = serverKnowsRanges ? sealedSize - kept : sealedSize;
        QVERIFY2(proxy.bytesFromServer() >= body && proxy.bytesFromServer() < body + 1024,
                 qPrintable(QString::number(proxy.bytesFromServer())));
    }

    // What broke off belongs to the account: signing out removes it.
    void signOutRemovesPartialDownloads()
    {
        QByteArray plaintext;
        const Message message = _stored(cutSize, &plaintext);
        TcpProxy proxy(quint16(_server->baseUrl().port()));
        SignedInClient bob(proxy.url());
        bob.login("bob");
        QTemporaryDir folder;
        proxy.cutAfter(plaintext.size() / 2);
        QCOMPARE(_save(bob, message, folder.path()), cutText);
        QVERIFY(QFile::exists(_partOf(bob, message)));
        proxy.restore();
        await(bob.state.logout());
        QVERIFY(!QFile::exists(_partOf(bob, message)));
    }

    // What broke off is dropped once no message offers its file: when the message is
    // recalled while its chat is open, and a week after it last grew, at the next sign-in.
    void partialDownloadsOfGoneFilesAreRemoved()
    {
        QByteArray plaintext;
        const Message recalled = _stored(cutSize, &plaintext);
        TcpProxy proxy(quint16(_server->baseUrl().port()));
        SignedInClient bob(proxy.url());
        bob.login("bob");
        QTemporaryDir folder;
        proxy.cutAfter(plaintext.size() / 2);
        QCOMPARE(_save(bob, recalled, folder.path()), cutText);
        proxy.restore();
        const QString part = _partOf(bob, recalled);
        QVERIFY(QFile::exists(part));

        ChatContext chat;
        chat.app = &bob.state;
        chat.peer = ChatPeer{_alice->id(), "alice", _alice->publicKey(), false, {}};
        chat.open = true;
        ChatHistory history(chat);
        await(history.load());
        QVERIFY(chat.messages.message(recalled.id));
        QVERIFY(QFile::exists(part));
        await(_alice->messaging().recall(recalled.id));
        await(history.load());
        QVERIFY(chat.messages.message(recalled.id)->isRecalled());
        QVERIFY(!QFile::exists(part));

        // Two left behind by an earlier session: one that last grew eight days ago, one today.
        const QDir cache = QFileInfo(part).dir();
        const auto leftBehind = [&](const QString &name, int daysAgo) {
            QFile file(cache.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write("sealed") == 6 && file.flush() &&
                   file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-daysAgo),
                                    QFileDevice::FileModificationTime);
        };
        QVERIFY(leftBehind("9001.part", 8));
        QVERIFY(leftBehind("9002.part", 0));
        bob.login("bob");
        QVERIFY(QFile::exists(cache.filePath("9002.part")));
        QVERIFY(!QFile::exists(cache.filePath("9001.part")));
    }
};

QTEST_GUILESS_MAIN(FileDownloadsTest)
#include "tst_file_downloads.moc"
