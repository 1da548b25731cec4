// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "loopback_lan.h"
#include "models/file_metadata.h"
#include "network/cancel_token.h"
#include "screens/chat/chat_view_state.h"
#include "server_process.h"
#include "signed_in_client.h"
#include "test_files.h"
#include "test_pictures.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// A file of `size` bytes that takes no room on disk.
QString sparseFile(const QString &folder, const QString &name, qint64 size)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // Either failure returns an empty path, and callers check for that with isEmpty before they
    // use it. Resizing the newly opened, empty file gives it `size` bytes without writing any of
    // them.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return {};
    return path;
}

// One open chat view of `from` with `to`, with folders of its own, counting toasts.
struct OpenChat {
    // Each OpenChat has its own temporary folders, which are removed along with it. They are
    // handed to setMediaFolders in the order downloads, then documents, and the saving test relies
    // on that order when it blanks the first one.
    QTemporaryDir downloads;
    QTemporaryDir documents;
    ChatViewState view;
    // Members are built in declaration order, so `view` exists before the tester and the spy
    // attach to it. The tester checks the message model's consistency on every change and reports
    // any breach as a QtTest failure of the running test.
    QAbstractItemModelTester tester{view.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    // Records one entry per toast emission. The first argument of each entry is the toast text,
    // which toastTexts collects in emission order.
    QSignalSpy toasts{&view, &ChatViewState::toast};

    // Sets the app state, peer, key and folders before any load. Passing start = false lets a test
    // connect to the view's signals before the history is fetched, as the prefetch test does.
    OpenChat(SignedInClient &from, const SignedInClient &to, bool start = true)
    {
        view.setAppState(&from.state);
        view.setPeerId(double(to.id()));
        view.setPeerPublicKey(to.publicKey());
        view.setMediaFolders({downloads.path(), documents.path()});
        if (start)
            open();
    }
    // Blocks until the first history load has finished, so messages() reflects what the server
    // holds before the test acts.
    void open()
    {
        view.open();
        QTRY_VERIFY(!view.history()->initialLoading());
    }
    // Only messages already loaded from the server. The model's row count can exceed this by rows
    // for uploads still under way.
    const QList<Message> &messages() { return view.messages()->messages(); }
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &call : toasts)
            texts << call.first().toString();
        return texts;
    }
    // Counts model rows that are not loaded messages, i.e. pending upload rows. For example, 4
    // rows over 3 loaded messages gives 1.
    int pendingRows() { return view.messages()->count() - int(messages().size()); }
};

} // namespace

// One server and three accounts are shared by every test function. Alice and bob's history grows
// from test to test, so later tests compare against a `before` count taken at their start.
class ChatSendingTest : public QObject {
    Q_OBJECT

    QTemporaryDir _serverData;
    QTemporaryDir _home; // a picture received directly is saved in this run's download folder
    QTemporaryDir _files;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<SignedInClient> _alice, _bob, _carol;

    // Each call in this class uses a different invite from the twelve given to the server. `lan`,
    // when set, gives the client a local network endpoint for direct transfers.
    std::unique_ptr<SignedInClient> _account(const QString &name, const QString &invite,
                                             std::optional<LanEndpoint> lan = std::nullopt)
    {
        auto client = std::make_unique<SignedInClient>(_server->baseUrl(), std::move(lan));
        client->registerAccount(name, invite);
        return client;
    }

    // Posts a file message described only by lanFileMetadata and typed "image", with no upload
    // beforehand. The receiver therefore gets no fileId to fetch a stored copy by.
    static Message _lanFile(SignedInClient &from, const SignedInClient &to, const QString &name, qint64 size)
    {
        return await(from.messaging().sendFileMessage(name, lanFileMetadata(name, size), to.id(),
                                                      std::nullopt, std::nullopt, QStringLiteral("image")));
    }

private slots:
    // The environment variables are set before any client exists, so every later lookup of the
    // download folder lands inside `_home`.
    void initTestCase()
    {
        // The system's download folder is resolved from these at each use.
        qputenv("HOME", _home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", _home.filePath(".config").toUtf8());
        // Twelve invites: I1 to I3 are used here, and the others go to the accounts that single
        // tests create.
        _server = std::make_unique<ServerProcess>(
            QStringList{"I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9", "I10", "I11", "I12"},
            _serverData.path());
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = _account("alice", "I1");
        _bob = _account("bob", "I2");
        _carol = _account("carol", "I3");
        // Only alice and bob become friends. Carol is left a stranger so that a send from alice to
        // her is refused.
        await(_alice->messaging().addFriend("bob"));
    }

    // This is the first test to send from alice to bob, and test functions run in declaration
    // order. That is why the history is expected to hold exactly one message here.
    void textIsSentAndComesBackOnFailure()
    {
        OpenChat chat(*_alice, *_bob);
        ChatComposer *composer = chat.view.composer();
        // Leading and trailing white space is dropped from what is sent: the decrypted text below
        // has none.
        composer->setText(QStringLiteral("  晚上一起吃饭？ "));
        composer->submit();
        // The composer empties at once on submit, before the server has answered.
        QCOMPARE(composer->text(), QString()); // taken as it stood
        QTRY_COMPARE(chat.messages().size(), 1);
        QTRY_COMPARE(chat.view.messages()->decryptedText(chat.messages().last().id),
                     QStringLiteral("晚上一起吃饭？"));

        // White space only sends nothing and stays as typed.
        composer->setText(QStringLiteral(" \n\t "));
        // Only white space is rejected before anything is sent: the text is left untouched and no
        // toast appears.
        composer->submit();
        QCOMPARE(composer->text(), QStringLiteral(" \n\t "));

        // Carol is no friend of alice: the server refuses, the text comes back.
        OpenChat stranger(*_alice, *_carol);
        // This is a second view owned by alice, opened on carol, with its own toast spy.
        stranger.view.composer()->setText(QStringLiteral("hello"));
        stranger.view.composer()->submit();
        QTRY_COMPARE(stranger.toasts.size(), 1);
        // After the refusal the text that was sent is put back into the composer, alongside one
        // non-empty error toast.
        QCOMPARE(stranger.view.composer()->text(), QStringLiteral("hello"));
        QVERIFY(!stranger.toastTexts().first().isEmpty());

        // Typed while the send was under way: the new text stays, the error still shows.
        stranger.view.composer()->submit();
        QCOMPARE(stranger.view.composer()->text(), QString());
        stranger.view.composer()->setText(QStringLiteral("second thought"));
        QTRY_COMPARE(stranger.toasts.size(), 2);
        QCOMPARE(stranger.view.composer()->text(), QStringLiteral("second thought"));
        // The refused sends to carol leave alice and bob's history at its single message.
        QCOMPARE(chat.messages().size(), 1);
    }

    // The reload after a send only brings the message into the list: when it fails, the
    // text has gone all the same and is neither put back nor reported as unsent.
    void aSentTextStaysSentWhenTheReloadAfterItFails()
    {
        OpenChat chat(*_alice, *_bob);
        // The count is taken before sending, so the check after the restart proves exactly one
        // message reached the server.
        const qsizetype before = chat.messages().size();
        bool serverGone = false;
        // Kills the server the first time the history starts loading, which is the reload that
        // follows a successful send. `serverGone` keeps it to a single kill.
        connect(chat.view.history(), &ChatHistory::loadingChanged, this, [&] {
            if (chat.view.history()->loading() && !serverGone) {
                serverGone = true;
                _server->kill();
            }
        });
        chat.view.composer()->setText(QStringLiteral("are you still there?"));
        chat.view.composer()->submit();
        // Waits for the failed reload to finish. Its error is recorded on the history, but no
        // toast is raised and the composer stays empty.
        QTRY_VERIFY(serverGone && !chat.view.history()->loading());
        QVERIFY(!chat.view.history()->loadError().isEmpty());
        QCOMPARE(chat.view.composer()->text(), QString());
        QCOMPARE(chat.toasts.size(), 0);

        // With the server back, a fresh load shows the message sent before the kill.
        QVERIFY2(_server->restart(), qPrintable(_server->error()));
        await(chat.view.history()->load());
        QCOMPARE(chat.messages().size(), before + 1);
    }

    // One's own send, forward and recall reach the conversation list at once, as an
    // event from the server does for a message that comes in.
    void ownSendsForwardsAndRecallsRefreshTheConversationList()
    {
        // Fresh accounts keep this conversation list free of the shared accounts' traffic. Nico's
        // first message makes his row the top one.
        auto lena = _account("lena", "I10");
        auto mia = _account("mia", "I11");
        auto nico = _account("nico", "I12");
        await(lena->messaging().addFriend("mia"));
        await(lena->messaging().addFriend("nico"));
        await(nico->messaging().sendText(lena->id(), QStringLiteral("早"), lena->publicKey(), std::nullopt,
                                         std::nullopt));
        // A second sign-in of lena creates another of her devices, used as a forward target below.
        SignedInClient laptop(_server->baseUrl());
        laptop.login(QStringLiteral("lena"));
        AppState &state = lena->state;
        await(state.refresh());
        // value(0) yields a default row if the list is empty, so the comparisons fail instead of
        // crashing.
        const auto top = [&state] { return state.conversations().value(0); };
        QCOMPARE(top().peerId, nico->id());

        // A text to mia, who had no message yet: her row goes to the top with its preview.
        OpenChat chat(*lena, *mia);
        chat.view.composer()->setText(QStringLiteral("你好"));
        chat.view.composer()->submit();
        // QTRY, because the list refresh after the send finishes asynchronously.
        QTRY_COMPARE(top().peerId, mia->id());
        QCOMPARE(top().lastMessageType.value_or(QString()), QStringLiteral("text"));

        // Nico writes again; then a file to mia brings her back to the top.
        await(nico->messaging().sendText(lena->id(), QStringLiteral("在吗"), lena->publicKey(), std::nullopt,
                                         std::nullopt));
        await(state.refresh());
        QCOMPARE(top().peerId, nico->id());
        // Sends raw bytes as a file, with no picture data. The row's last type becomes "file".
        await(chat.view.uploads()->startUpload(QByteArray("minutes"), QStringLiteral("minutes.txt")));
        QTRY_COMPARE(top().peerId, mia->id());
        QCOMPARE(top().lastMessageType.value_or(QString()), QStringLiteral("file"));

        // A forward to another own device begins that device's conversation.
        const qint64 greeting = chat.messages().first().id;
        QTRY_VERIFY(!chat.view.messages()->decryptedText(greeting).isEmpty());
        const ForwardTarget toLaptop{lena->id(), QStringLiteral("laptop"), lena->publicKey(),
                                     laptop.state.deviceId()};
        // The device id is optional in ForwardTarget, and the check below needs it set.
        QVERIFY(toLaptop.deviceId);
        await(chat.view.actions()->forwardMessage(greeting, toLaptop));
        QCOMPARE(chat.toastTexts().last(), QStringLiteral("已转发给 laptop"));
        // The new top row belongs to lena herself on the laptop device, told apart by its
        // deviceId.
        QTRY_COMPARE(top().deviceId.value_or(QString()), *toLaptop.deviceId);

        // A recall asks for the list afresh as well.
        QTRY_VERIFY(!state.loading());
        bool refreshed = false;
        // Latches true once any change is emitted while the state is loading, and stays true
        // afterwards.
        connect(&state, &AppState::changed, this, [&] { refreshed = refreshed || state.loading(); });
        await(chat.view.actions()->recallMessage(chat.messages().last().id));
        QTRY_VERIFY(refreshed);
    }

    void burnToggleMarksTheTextsSent()
    {
        OpenChat chat(*_alice, *_bob);
        const qsizetype before = chat.messages().size();
        // Set before the text. The sent message carries burnAfter, and the toggle is not reset by
        // the send.
        chat.view.composer()->setBurnAfterRead(true);
        chat.view.composer()->setText(QStringLiteral("只看一次"));
        chat.view.composer()->submit();
        QTRY_COMPARE(chat.messages().size(), before + 1);
        QVERIFY(chat.messages().last().burnAfter);
        // The toggle stays on for the next text.
        QVERIFY(chat.view.composer()->burnAfterRead());
    }

    void fileAtTheLimitIsSentOneByteMoreIsRefused()
    {
        OpenChat chat(*_alice, *_bob);
        // At maxFileBytes and one byte over, both made sparse so the test writes almost nothing to
        // disk.
        const QString atLimit = sparseFile(_files.path(), QStringLiteral("limit.bin"), maxFileBytes);
        const QString above = sparseFile(_files.path(), QStringLiteral("above.bin"), maxFileBytes + 1);
        QVERIFY(!atLimit.isEmpty() && !above.isEmpty());

        // The oversized file is refused before any upload: one size toast and no pending row left
        // behind.
        await(chat.view.uploads()->sendChosenFile(above), std::chrono::seconds(60));
        QCOMPARE(chat.toastTexts(), QStringList{QStringLiteral("文件过大，单次最多发送 200.0 MB")});
        QCOMPARE(chat.pendingRows(), 0);

        const qsizetype before = chat.messages().size();
        await(chat.view.uploads()->sendChosenFile(atLimit), std::chrono::seconds(120));
        // Still only the earlier toast, so the file at the limit raised none.
        QCOMPARE(chat.toasts.size(), 1);
        QCOMPARE(chat.messages().size(), before + 1);
        const Message &sent = chat.messages().last();
        QCOMPARE(sent.type, QStringLiteral("file"));
        const FileMetadata metadata = FileMetadata::read(sent.metadata);
        QCOMPARE(metadata.originalName, QStringLiteral("limit.bin"));
        QVERIFY(metadata.fileId && metadata.size);
        // The stored size is at least the plain size, so encryption does not shrink it below the
        // limit.
        QVERIFY(*metadata.size >= maxFileBytes); // the stored, encrypted size
        QCOMPARE(chat.pendingRows(), 0);
    }

    // A file that is not a picture is read from disk as it is sent; one that no longer has
    // the length it had when chosen posts nothing and says so.
    void fileIsSentFromDiskAsItIs()
    {
        OpenChat chat(*_alice, *_bob);
        // 5 MiB plus 3 bytes, an odd length. Each value depends on the offset and the 64 KiB block
        // number, so bytes from the wrong offset are unlikely to compare equal after the round
        // trip.
        QByteArray bytes(5 * 1024 * 1024 + 3, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + (i >> 16));
        const QString path = QDir(_files.path()).filePath(QStringLiteral("report.pdf"));
        writeFile(path, bytes);

        await(chat.view.uploads()->sendChosenFile(path), std::chrono::seconds(60));
        QCOMPARE(chat.toasts.size(), 0);
        const FileMetadata metadata = FileMetadata::read(chat.messages().last().metadata);
        QCOMPARE(metadata.originalName, QStringLiteral("report.pdf"));
        QVERIFY(metadata.fileId && metadata.encryptedFileKey);
        // Bob downloads and decrypts with alice's public key. Byte equality shows the file arrived
        // unchanged.
        QVERIFY(await(_bob->files().downloadDecryptedFile(*metadata.encryptedFileKey, *metadata.fileId,
                                                          _alice->publicKey())) == bytes);

        const qsizetype before = chat.messages().size();
        // Declares a length 10 bytes longer than the file on disk. The read fails, the read error
        // toast appears, no pending row is left, and the reload shows no new message.
        await(chat.view.uploads()->startUpload(FileContent::onDisk(path, bytes.size() + 10),
                                               QStringLiteral("report.pdf")),
              std::chrono::seconds(60));
        QCOMPARE(chat.toastTexts(), QStringList{QStringLiteral("无法读取文件")});
        QCOMPARE(chat.pendingRows(), 0);
        await(chat.view.history()->load());
        QCOMPARE(chat.messages().size(), before);
    }

    void pictureNamesAreTold_data()
    {
        // The same JPEG bytes are sent under each name, so only the name decides the type. The
        // extension is matched without regard to case, and only the last one counts.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("upper-case extension") << "HOLIDAY.JPEG"
                                              << "image";
        QTest::newRow("further extension") << "x.jpeg.txt"
                                           << "file";
        QTest::newRow("plain file") << "notes.pdf"
                                    << "file";
    }
    void pictureNamesAreTold()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        OpenChat chat(*_alice, *_bob);
        await(chat.view.uploads()->startUpload(pictureBytes(40, 30, "JPEG"), name));
        QCOMPARE(chat.messages().last().type, type);
        QCOMPARE(chat.messages().last().content, name);
        // The user's own picture shows without fetching it back.
        QCOMPARE(chat.view.pictures()->has(chat.messages().last().id), type == QLatin1String("image"));
    }

    // An upload reports every socket write; its bubble is redrawn at most once a step.
    void progressIsRedrawnAtMostOnceAStep()
    {
        OpenChat chat(*_alice, *_bob);
        int redraws = 0;
        // Counts only changes that include ProgressRole, which are the redraws of an upload's
        // progress.
        connect(chat.view.messages(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                    if (roles.contains(MessageListModel::ProgressRole))
                        ++redraws;
                });
        QElapsedTimer clock;
        clock.start();
        await(chat.view.uploads()->startUpload(QByteArray(32 * 1024 * 1024, 'p'), QStringLiteral("big.bin")),
              std::chrono::seconds(60));
        // elapsed() is in milliseconds and is divided by progressStep's count. For example, 1000
        // ms at a step of 100 gives 10 steps, and up to 12 redraws pass with the slack of two.
        const qint64 steps = clock.elapsed() / ChatUploads::progressStep.count();
        QCOMPARE(chat.toasts.size(), 0);
        QVERIFY(redraws >= 1);
        QVERIFY2(redraws <= steps + 2,
                 qPrintable(QStringLiteral("%1 redraws in %2 steps").arg(redraws).arg(steps)));
    }

    void cancelledUploadShowsNothingAndPostsNothing()
    {
        OpenChat chat(*_alice, *_bob);
        const qsizetype before = chat.messages().size();
        // The task is started but not yet awaited. Its pending row is already inserted at row 0.
        QCoro::Task<> upload =
            chat.view.uploads()->startUpload(QByteArray(64 * 1024 * 1024, 'x'), QStringLiteral("big.iso"));
        QCOMPARE(chat.pendingRows(), 1);
        // The pending row's id, read as a double, is what cancel takes.
        const double pendingId =
            chat.view.messages()->index(0).data(MessageListModel::MessageIdRole).toDouble();
        chat.view.uploads()->cancel(pendingId);
        QCOMPARE(chat.pendingRows(), 0); // gone at the moment of the cancel
        // The cancelled task still completes. The reload then shows nothing posted and no toast.
        await(std::move(upload), std::chrono::seconds(60));
        await(chat.view.history()->load());
        QCOMPARE(chat.messages().size(), before);
        QCOMPARE(chat.toasts.size(), 0);
    }

    void droppedFilesGoInTurnAndATooLargeOneIsNamed()
    {
        OpenChat chat(*_alice, *_bob);
        // Dropped paths include a directory and a path that does not exist. Both are skipped
        // without a toast.
        QTemporaryDir drop;
        writeFile(drop.filePath("first.txt"), "one");
        const QString big = sparseFile(drop.path(), QStringLiteral("huge.mkv"), maxFileBytes + 1);
        writeFile(drop.filePath("third.txt"), "three");
        QVERIFY(QDir(drop.path()).mkdir(QStringLiteral("a folder")));
        const qsizetype before = chat.messages().size();

        await(
            chat.view.uploads()->sendDroppedFiles({drop.filePath("first.txt"), big, drop.filePath("a folder"),
                                                   drop.filePath("missing.txt"), drop.filePath("third.txt")}),
            std::chrono::seconds(60));
        // Only the oversized file is named in a toast. The two small files are sent in the order
        // they were dropped.
        QCOMPARE(chat.toastTexts(), QStringList{QStringLiteral("huge.mkv 过大，单次最多发送 200.0 MB")});
        QCOMPARE(chat.messages().size(), before + 2);
        QCOMPARE(chat.messages()[before].content, QStringLiteral("first.txt"));
        QCOMPARE(chat.messages()[before + 1].content, QStringLiteral("third.txt"));
    }

    void sentNameIsTheLastPartOfThePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("native") << "/home/a/照片.png"
                                << "照片.png";
        // A backslash also separates path parts, so only "report.docx" is kept from a
        // Windows-style tail.
        QTest::newRow("backslash") << "/tmp/C:\\Users\\a\\report.docx"
                                   << "report.docx";
    }
    void sentNameIsTheLastPartOfThePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(sentFileName(path), name);
    }

    void directRouteReportsHalfThenAllAndPostsLanMetadata()
    {
        // Both clients share a loopback endpoint. The wait allows up to 15 s for each to see the
        // other as a direct peer.
        const LanEndpoint lan = loopbackLan();
        auto dora = _account("dora", "I4", lan);
        auto emil = _account("emil", "I5", lan);
        await(dora->messaging().addFriend("emil"));
        QTRY_VERIFY_WITH_TIMEOUT(
            dora->state.lan()->peerFor(emil->id()) && emil->state.lan()->peerFor(dora->id()), 15000);

        OpenChat chat(*dora, *emil);
        QList<double> progress;
        // Records the progress of a newly inserted pending row, which is the starting value.
        connect(chat.view.messages(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first) {
                    const QModelIndex row = chat.view.messages()->index(first);
                    if (row.data(MessageListModel::PendingRole).toBool())
                        progress << row.data(MessageListModel::ProgressRole).toDouble();
                });
        // Then records row 0's progress on each ProgressRole change. Together with the insert
        // above, exactly 0, 0.5 and 1.0 are expected for a direct send.
        connect(chat.view.messages(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                    if (roles.contains(MessageListModel::ProgressRole))
                        progress
                            << chat.view.messages()->index(0).data(MessageListModel::ProgressRole).toDouble();
                });
        const QByteArray picture = pictureBytes(64, 48);
        await(chat.view.uploads()->startUpload(picture, QStringLiteral("desk.png")),
              std::chrono::seconds(30));
        QCOMPARE(progress, (QList<double>{0.0, 0.5, 1.0}));
        QCOMPARE(chat.toasts.size(), 0);
        const Message &sent = chat.messages().last();
        // A direct send posts only lanFileMetadata. No stored copy exists, hence no fileId.
        QCOMPARE(sent.metadata, lanFileMetadata(QStringLiteral("desk.png"), picture.size()));
        QVERIFY(!FileMetadata::read(sent.metadata).fileId);
        // Shown at once in the view that sent it.
        QCOMPARE(chat.view.pictures()->bytes(sent.id), picture);
    }

    void picturesArePrefetchedOldestFirstUpToThirtyMebibytes()
    {
        auto gus = _account("gus", "I6");
        auto hana = _account("hana", "I7");
        await(gus->messaging().addFriend("hana"));
        // The sizes given override the stored size, putting one file just over prefetchLimit and
        // one exactly at it.
        const Message first = storedFile(*hana, *gus, QStringLiteral("a.png"), pictureBytes(1200, 900));
        const Message large = storedFile(*hana, *gus, QStringLiteral("b.png"), pictureBytes(30, 20),
                                         PictureLoader::prefetchLimit + 1);
        const Message atLimit = storedFile(*hana, *gus, QStringLiteral("c.png"), pictureBytes(50, 40),
                                           PictureLoader::prefetchLimit);

        // Not opened yet, so the revision handler below is connected before the first load starts
        // any fetch.
        OpenChat chat(*gus, *hana, false);
        PictureLoader *pictures = chat.view.pictures();
        QList<qint64> fetched;
        // Adds an id to `fetched` when it is first seen loading. At that moment, every id fetched
        // earlier must have finished.
        connect(pictures, &PictureLoader::revisionChanged, this, [&] {
            for (qint64 id : {first.id, large.id, atLimit.id})
                if (pictures->isLoading(id) && !fetched.contains(id)) {
                    // One at a time: nothing else is being fetched.
                    for (qint64 other : std::as_const(fetched))
                        QVERIFY(!pictures->isLoading(other));
                    fetched << id;
                }
        });
        chat.open();
        QTRY_VERIFY(pictures->has(first.id) && pictures->has(atLimit.id));
        // Oldest first, the one at the limit included. The one over the limit is skipped and
        // offered with a click label instead.
        QCOMPARE(fetched, (QList<qint64>{first.id, atLimit.id}));
        QVERIFY(!pictures->has(large.id));
        QCOMPARE(pictures->tile(double(large.id)).value("label").toString(), QStringLiteral("点击加载图片"));

        // Decoded scaled for the tile; a small one keeps its size.
        QTRY_VERIFY(pictures->tile(double(first.id)).value("drawn").toBool());
        // Scaled with its ratio kept: 1200×900 times 0.55 gives 660×495.
        QCOMPARE(pictures->picture(double(first.id)).size(), QSize(660, 495));
        QTRY_VERIFY(pictures->tile(double(atLimit.id)).value("drawn").toBool());
        QCOMPARE(pictures->picture(double(atLimit.id)).width(), 50);

        // The large one comes on a click.
        pictures->fetch(double(large.id));
        QTRY_VERIFY(pictures->has(large.id));
    }

    void failedPictureIsFetchedAgainOnClick()
    {
        auto ivan = _account("ivan", "I8");
        auto jan = _account("jan", "I9");
        await(ivan->messaging().addFriend("jan"));
        const QByteArray picture = pictureBytes(80, 60);
        // A direct file that is absent from the download folder cannot be previewed. Stored bytes
        // that are not a picture get the unsupported-format label.
        const Message direct = _lanFile(*jan, *ivan, QStringLiteral("direct.png"), picture.size());
        const Message broken = storedFile(*jan, *ivan, QStringLiteral("broken.png"), "no picture at all");

        OpenChat chat(*ivan, *jan);
        PictureLoader *pictures = chat.view.pictures();
        QTRY_COMPARE(pictures->tile(double(direct.id)).value("label").toString(),
                     QStringLiteral("无法加载预览"));
        QTRY_COMPARE(pictures->tile(double(broken.id)).value("label").toString(),
                     QStringLiteral("图片格式不支持"));

        // The file arrives in the download folder; a click finds it.
        writeFile(QDir(chat.downloads.path()).filePath("direct.png"), picture);
        pictures->fetch(double(direct.id));
        QTRY_COMPARE(pictures->bytes(direct.id), picture);
        QVERIFY(pictures->error(direct.id).isEmpty());
    }

    void savingTwiceKeepsBothCopiesThenFallsBackToDocuments()
    {
        OpenChat chat(*_alice, *_bob);
        const Message report = storedFile(*_bob, *_alice, QStringLiteral("报告.pdf"), "%PDF-1.7 report");
        await(chat.view.history()->load());
        const QString downloads = chat.downloads.path();

        // The second save of the same file does not overwrite the first. It gets a "(1)" before
        // the extension, and both copies hold the same bytes.
        await(chat.view.saving()->saveFile(report.id));
        await(chat.view.saving()->saveFile(report.id));
        QCOMPARE(chat.toastTexts(),
                 (QStringList{QStringLiteral("已保存到 ") + downloads + QStringLiteral("/报告.pdf"),
                              QStringLiteral("已保存到 ") + downloads + QStringLiteral("/报告(1).pdf")}));
        QCOMPARE(readFile(downloads + QStringLiteral("/报告.pdf")), QByteArray("%PDF-1.7 report"));
        QCOMPARE(readFile(downloads + QStringLiteral("/报告(1).pdf")), QByteArray("%PDF-1.7 report"));
        QVERIFY(!chat.view.saving()->isSaving(double(report.id)));

        // No download folder: the documents folder takes it.
        chat.view.setMediaFolders({QString(), chat.documents.path()});
        await(chat.view.saving()->saveFile(report.id));
        QCOMPARE(chat.toastTexts().last(),
                 QStringLiteral("已保存到 ") + chat.documents.path() + QStringLiteral("/报告.pdf"));
    }

    void filesWithoutAStoredCopyAreNotSaved()
    {
        OpenChat chat(*_alice, *_bob);
        // A direct file with no stored copy, and a plain text with no file at all. Each save
        // raises its own toast, in order, and writes nothing.
        const Message direct = _lanFile(*_bob, *_alice, QStringLiteral("lan.png"), 10);
        const Message text = await(_bob->messaging().sendText(
            _alice->id(), QStringLiteral("hi"), _alice->publicKey(), std::nullopt, std::nullopt));
        await(chat.view.history()->load());
        await(chat.view.saving()->saveFile(direct.id));
        await(chat.view.saving()->saveFile(text.id));
        QVERIFY(QDir(chat.downloads.path()).isEmpty());
        // A file that came over the local network is said to be saved only while it is there.
        writeFile(chat.downloads.path() + QStringLiteral("/lan.png"), "png");
        await(chat.view.saving()->saveFile(direct.id));
        QCOMPARE(chat.toastTexts(),
                 (QStringList{QStringLiteral("本机没有这个文件：它经局域网直接发送，只保存在收到它的电脑上"),
                              QStringLiteral("该消息没有可下载的文件副本"),
                              QStringLiteral("该文件已自动保存到下载目录")}));
    }
};

// QTEST_MAIN runs the private slots in declaration order, which the shared alice and bob history
// depends on.
QTEST_MAIN(ChatSendingTest)
#include "tst_chat_sending.moc"
