// SPDX-License-Identifier: GPL-3.0-or-later
// The client when things break under it, against the real server: the server dying in
// the middle of an upload, restarting or freezing under the real-time connection, the
// network dropping it, the account deleted elsewhere, and save folders that are full or
// read-only.

#include "buffered_lan_body.h"
#include "coro_test.h"
#include "models/file_metadata.h"
#include "scratch_volume.h"
#include "server_process.h"
#include "services/file_saving.h"
#include "services/file_sending.h"
#include "services/lan_file_saver.h"
#include "services/lan_service.h"
#include "signed_in_client.h"
#include "tcp_proxy.h"
#include "test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;
using namespace parlo::test;
using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> sealAndSaveOverLan(const SignedInClient *from, const SignedInClient *to,
                                        LanFileSaver saver, QByteArray bytes, std::optional<QString> fileDir)
{
    const FileEncryptResult sealed = co_await from->files().encryptFile(bytes, to->publicKey());
    const nlohmann::ordered_json header =
        lanTransferHeader(from->id(), from->publicKey(), "report.pdf", bytes.size(), sealed.encryptedFileKey);
    co_return co_await saver.save(bufferedReceipt(header, sealed.encrypted), std::move(fileDir));
}

} // namespace

class FaultRecoveryTest : public QObject {
    Q_OBJECT

    QTemporaryDir _serverData;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<SignedInClient> _alice, _bob;
    const QByteArray _file = QByteArray(200 * 1024, 'r') + "end";

    QStringList _storedFiles() const { return QDir(_serverData.filePath("files")).entryList(QDir::Files); }

private slots:
    void initTestCase()
    {
        _server = std::make_unique<ServerProcess>(QStringList{"F1", "F2", "F3", "F4"}, _serverData.path());
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = std::make_unique<SignedInClient>(_server->baseUrl(), std::nullopt, true);
        _alice->registerAccount("alice", "F1");
        _bob = std::make_unique<SignedInClient>(_server->baseUrl());
        _bob->registerAccount("bob", "F2");
        await(_alice->messaging().addFriend("bob"));
    }

    // The upload fails with the text for the user, no file message is posted, and the
    // server keeps nothing of the file.
    void serverDiesDuringUpload()
    {
        const QStringList storedBefore = _storedFiles();
        const FileSender sender(_alice->messaging(), _alice->files(), nullptr, _alice->session, std::nullopt);
        bool killed = false;
        const auto killMidway = [&](double fraction) {
            if (fraction > 0.2 && !killed) {
                killed = true;
                _server->kill();
            }
        };
        QString error;
        try {
            await(sender.send(QByteArray(96 << 20, 'u'), "big.bin",
                              FileRecipient{_bob->id(), _bob->publicKey(), {}}, killMidway));
        } catch (const std::exception &e) {
            error = friendlyError(e);
        }
        QVERIFY(killed);
        QVERIFY2(error == QStringLiteral("网络异常，请稍后重试") ||
                     error == QStringLiteral("无法连接服务器，请检查网络或服务器地址"),
                 qPrintable(error));

        QVERIFY2(_server->restart(), qPrintable(_server->error()));
        QCOMPARE(await(_bob->messaging().getHistory(_alice->id(), std::nullopt, std::nullopt)).size(), 0);
        QCOMPARE(_storedFiles(), storedBefore);
    }

    // The real-time connection comes back by itself once the server does, and events
    // flow again.
    void realtimeReturnsAfterServerRestart()
    {
        QSignalSpy chatEvents(&_alice->state, &AppState::chatEvents);
        _server->kill();
        QVERIFY2(_server->restart(), qPrintable(_server->error()));
        // A message sent before the connection is back raises no event of its own (the
        // catch-up once it is back announces it with the rest); the next ones do.
        const QVariantList fromBob{_bob->id()};
        for (int attempt = 0; attempt < 20 && !chatEvents.contains(fromBob); ++attempt) {
            await(_bob->messaging().sendText(_alice->id(), "are you back?", _alice->publicKey(), std::nullopt,
                                             std::nullopt));
            chatEvents.wait(500);
        }
        QVERIFY(chatEvents.contains(fromBob));
    }

    // A server that stops answering closes nothing: the silence itself ends the connection,
    // and each attempt to open another, until the server answers again.
    void frozenServerIsNoticed()
    {
        SignedInClient bobElsewhere(_server->baseUrl(), std::nullopt, true, WsKeepalive{100ms, 400ms});
        bobElsewhere.login("bob");
        const RealtimeLink &link = bobElsewhere.state.realtime();
        QSignalSpy events(&link, &RealtimeLink::eventReceived);
        QVERIFY(events.wait()); // the greeting: the connection is open

        _server->pause(true);
        const auto resume = qScopeGuard([this] { _server->pause(false); });
        QTRY_VERIFY_WITH_TIMEOUT(link.reconnectAttempts() >= 3, 20000);
        _server->pause(false);
        QTRY_VERIFY_WITH_TIMEOUT(link.reconnectAttempts() == 0 && !link.pendingReconnect(), 20000);
        QVERIFY(bobElsewhere.state.signedIn());
    }

    // What arrived while the connection was down is announced once it is back: the lists
    // are reloaded and every open chat is told to look again.
    void missedEventsAreCaughtUp()
    {
        TcpProxy network(quint16(_server->baseUrl().port()));
        SignedInClient alice(network.url(), std::nullopt, true);
        alice.login("alice");
        const RealtimeLink &link = alice.state.realtime();
        QSignalSpy events(&link, &RealtimeLink::eventReceived);
        QVERIFY(events.wait());
        await(alice.state.refresh());
        QSignalSpy chatEvents(&alice.state, &AppState::chatEvents);

        network.cut();
        QTRY_VERIFY(link.pendingReconnect());
        SignedInClient cid(_server->baseUrl());
        cid.registerAccount("cid", "F3");
        await(cid.messaging().addFriend("alice"));
        await(cid.messaging().sendText(alice.id(), "while you were away", alice.publicKey(), std::nullopt,
                                       std::nullopt));
        QCOMPARE(chatEvents.count(), 0);

        network.restore();
        const auto hasCid = [&] {
            const auto &conversations = alice.state.conversations();
            const auto &friends = alice.state.friends();
            return std::any_of(conversations.begin(), conversations.end(),
                               [&](const Conversation &c) { return c.peerId == cid.id(); }) &&
                   std::any_of(friends.begin(), friends.end(),
                               [&](const Friend &f) { return f.id == cid.id(); });
        };
        QTRY_VERIFY(hasCid());
        QVERIFY(chatEvents.contains(QVariantList{qint64(-1)}));
    }

    // An account deleted on another device: the connection it had is closed, and the
    // next one is refused, which ends the session here as any refused request does.
    void deletedAccountEndsTheSession()
    {
        SignedInClient dee(_server->baseUrl(), std::nullopt, true);
        dee.registerAccount("dee", "F4");
        QSignalSpy events(&dee.state.realtime(), &RealtimeLink::eventReceived);
        QVERIFY(events.wait());
        SignedInClient deeElsewhere(_server->baseUrl());
        deeElsewhere.login("dee");

        await(deeElsewhere.state.deleteAccount());
        QTRY_VERIFY(!dee.state.signedIn());
        QVERIFY(dee.state.sessionExpired());
    }

    // A folder that is full, or read-only, takes nothing and keeps no partial file: the
    // file goes to the next folder, or, when none takes it, the save fails and says so.
    void unusableSaveFolder_data()
    {
        QTest::addColumn<QString>("volume"); // mount options
        QTest::addColumn<bool>("overLan");   // a LAN receipt, or a file saved from the chat
        QTest::addColumn<QString>("reason");
        QTest::newRow("full, LAN receipt") << "size=64k" << true << "磁盘空间不足";
        QTest::newRow("full, chat save") << "size=64k" << false << "磁盘空间不足";
        QTest::newRow("read-only, LAN receipt") << "size=1m,ro" << true << "没有写入权限";
        QTest::newRow("read-only, chat save") << "size=1m,ro" << false << "没有写入权限";
    }

    void unusableSaveFolder()
    {
        QFETCH(QString, volume);
        QFETCH(bool, overLan);
        QFETCH(QString, reason);
        ScratchVolume scratch(volume);
        if (!scratch.mounted())
            QSKIP("this machine does not let the test mount a small file system");
        QTemporaryDir elsewhere;

        // Saved into the chosen folder on the volume, else into the last resort `fallback`.
        const auto save = [&](const QString &fallback) -> QString {
            const QString chosen = scratch.path("inbox");
            const QString downloads = scratch.path("downloads");
            if (overLan) {
                const LanFileSaver saver(_bob->api, _bob->crypto, _bob->session, downloads, fallback);
                return await(sealAndSaveOverLan(_alice.get(), _bob.get(), saver, _file, chosen));
            }
            const FileSender sender(_alice->messaging(), _alice->files(), nullptr, _alice->session,
                                    std::nullopt);
            const Message sent =
                await(sender.send(_file, "report.pdf", FileRecipient{_bob->id(), _bob->publicKey(), {}}));
            return await(saveMessageFile(_bob->files(), sent, _alice->publicKey(),
                                         SaveFolders{chosen, std::nullopt, downloads, fallback}));
        };

        // The last resort takes it whole.
        const QString written = save(elsewhere.path());
        QCOMPARE(written, elsewhere.filePath("report.pdf"));
        QCOMPARE(readFile(written), _file);
        QCOMPARE(scratch.files(), QStringList());

        // No folder takes it: the failure reaches the caller, naming the last folder and why.
        QString error;
        try {
            save(scratch.path("documents"));
        } catch (const std::exception &e) {
            error = friendlyError(e);
        }
        const QString why = QStringLiteral("无法保存到“%1”：%2").arg(scratch.path("documents"), reason);
        if (overLan)
            QCOMPARE(error, QStringLiteral("未能保存 alice 通过局域网发来的文件“report.pdf”：") + why);
        else
            QCOMPARE(error, why);
        QCOMPARE(scratch.files(), QStringList());
    }
};

QTEST_GUILESS_MAIN(FaultRecoveryTest)
#include "tst_fault_recovery.moc"
