// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "models/file_metadata.h"
#include "screens/chat/chat_view_state.h"
#include "server_process.h"
#include "services/file_sending.h"
#include "signed_in_client.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// One open chat view over a signed-in client, its history loaded and decrypted.
struct OpenChat {
    // Members are initialised in declaration order. The view must exist before the tester and
    // spies that point into its models.
    ChatViewState view;
    QAbstractItemModelTester tester{view.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    QSignalSpy actionToasts{view.actions(), &MessageActions::toast};
    QSignalSpy burnToasts{view.burns(), &BurnTimers::toast};

    // A chat with `peer`, or with the own device `deviceId` when one is given.
    OpenChat(SignedInClient &me, const SignedInClient &peer, std::optional<QString> deviceId = std::nullopt)
    {
        // Peer id, key and device are all set before open() is called last, so the view opens
        // already knowing whom it loads for.
        view.setAppState(&me.state);
        view.setPeerId(double(peer.id()));
        view.setPeerPublicKey(peer.publicKey());
        // A chat is treated as an own-device chat exactly when a device id is given. Otherwise the
        // device id is a null string.
        view.setIsOwnDevice(deviceId.has_value());
        view.setDeviceId(deviceId.value_or(QString()));
        view.open();
    }
    MessageListModel &rows() { return *view.messages(); }
    // Loaded, and every text decrypted.
    bool settled()
    {
        // Settled means neither the initial load nor a later load is running, and every text
        // message is either recalled or decrypted. Non-text messages never hold it back, and an
        // empty chat counts as settled once loaded.
        if (view.history()->initialLoading() || view.history()->loading())
            return false;
        const QList<Message> &held = rows().messages();
        return std::all_of(held.cbegin(), held.cend(), [this](const Message &m) {
            return m.type != QLatin1String("text") || m.isRecalled() || rows().isDecrypted(m.id);
        });
    }
    // Scans the rows for the matching message id. It returns an invalid QVariant when no row has
    // that id, which is what holds() tests for.
    QVariant role(qint64 messageId, int role)
    {
        for (int row = 0; row < rows().rowCount(); ++row) {
            if (rows().index(row).data(MessageListModel::MessageIdRole).toLongLong() == messageId)
                return rows().index(row).data(role);
        }
        return {};
    }
    bool holds(qint64 messageId) { return role(messageId, MessageListModel::MessageIdRole).isValid(); }
    // Collects each entry's "value" in menu order, so the comparisons check order as well as
    // content.
    QStringList menu(qint64 messageId)
    {
        QStringList values;
        for (const QVariant &entry : view.actions()->menuEntries(double(messageId)))
            values << entry.toMap().value(QStringLiteral("value")).toString();
        return values;
    }
    // Gives the first argument of the spy's last signal, or an empty string if nothing was
    // emitted.
    QString lastToast(const QSignalSpy &spy) const
    {
        return spy.isEmpty() ? QString() : spy.last().first().toString();
    }
};

// The actions over a chat that holds `message`, its text not decrypted.
struct DetachedActions {
    // Builds the context, history and actions without any view. Nothing decrypts the message, so
    // its text stays undecrypted until a test adds it by hand.
    ChatContext context;
    ChatHistory history{context};
    MessageActions actions{context, history};
    QSignalSpy toasts{&actions, &MessageActions::toast};

    DetachedActions(SignedInClient &me, const SignedInClient &peer, const Message &message)
    {
        context.app = &me.state;
        context.peer = {peer.id(), peer.session.username, peer.publicKey(), false, std::nullopt};
        context.open = true;
        // Merges the one message into the context so the actions can find it by id.
        context.messages.merge({message});
    }
    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last().first().toString(); }
};

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// Starts with the 8-byte PNG signature, followed by 4000 filler bytes. Tests compare these exact
// bytes after a download.
QByteArray pictureBytes()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(4000, 'x');
}

} // namespace

// One server keeps its data in _serverData, so _targetDeviceOf can open its database. Alice signs
// in on two devices (the main client and _aliceLaptop), and Bob and Carol are her friends.
class MessageActionsTest : public QObject {
    Q_OBJECT

    QTemporaryDir _serverData;
    // A pointer, so the server can be built in initTestCase with _serverData's path. _serverData
    // is declared first and already exists by then.
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<SignedInClient> _alice, _aliceLaptop, _bob, _carol;

    std::unique_ptr<SignedInClient> _account(const QString &name, const QString &invite)
    {
        auto client = std::make_unique<SignedInClient>(_server->baseUrl());
        client->registerAccount(name, invite);
        return client;
    }
    // Sends from the sender's own device id. With burnAfter set, the message is
    // burn-after-reading.
    Message _say(SignedInClient &from, const SignedInClient &to, const QString &text, bool burnAfter = false)
    {
        return await(from.messaging().sendText(to.id(), text, to.publicKey(), from.state.deviceId(),
                                               std::nullopt, burnAfter));
    }
    // Sends through a FileSender, addressed to a device when `deviceId` is given. It waits up to
    // 30 seconds, since the upload plus the message take longer than a plain text.
    Message _sendFile(SignedInClient &from, const SignedInClient &to, const QByteArray &bytes,
                      const QString &name, std::optional<QString> deviceId = std::nullopt)
    {
        const FileSender sender(from.messaging(), from.files(), nullptr, from.session, from.state.deviceId());
        return await(sender.send(bytes, name, FileRecipient{to.id(), to.publicKey(), std::move(deviceId)}),
                     std::chrono::seconds(30));
    }
    // The newest message of a conversation as the server gives it to `me`.
    Message _newest(SignedInClient &me, qint64 peerId, std::optional<QString> deviceId = std::nullopt)
    {
        // History limited to one entry gives the newest message. An empty history gives a default
        // Message, whose id the refused-forward tests compare against.
        const QList<Message> newest =
            await(me.messaging().getHistory(peerId, std::move(deviceId), me.state.deviceId(), 1));
        return newest.isEmpty() ? Message{} : newest.first();
    }
    // Fetches the whole history and looks for the id. The burn tests use this to check that a
    // message is gone on the server for both sides.
    bool _serverHolds(SignedInClient &me, qint64 peerId, qint64 messageId)
    {
        const QList<Message> all =
            await(me.messaging().getHistory(peerId, std::nullopt, me.state.deviceId()));
        return std::any_of(all.cbegin(), all.cend(),
                           [messageId](const Message &m) { return m.id == messageId; });
    }
    // The device a stored message is addressed to, read from the server's database:
    // the client's records do not carry it.
    QVariant _targetDeviceOf(qint64 messageId)
    {
        // The inner scope destroys the QSqlDatabase handle before removeDatabase. Qt warns if a
        // connection is removed while a handle to it is still alive.
        QVariant target;
        {
            // A named connection, so it does not touch the default connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
            db.setDatabaseName(QDir(_server->dataDir()).filePath(QStringLiteral("parlo.sqlite")));
            // Opened read-only, so peeking cannot change the server's data.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT target_device_id FROM messages WHERE id = ?"));
                q.addBindValue(messageId);
                // Stays a null QVariant when there is no row or the column is NULL. Tests read
                // null as "no target device".
                if (q.exec() && q.next())
                    target = q.value(0);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        return target;
    }
    // Forwards to a friend without naming a device.
    ForwardTarget _friendTarget(const SignedInClient &to) const
    {
        return {to.id(), to.session.username, to.publicKey(), std::nullopt};
    }
    // Forwards to Alice's own account, addressed to the laptop's device id and shown under the
    // given label.
    ForwardTarget _laptopTarget() const
    {
        return {_alice->id(), QStringLiteral("笔记本"), _alice->publicKey(), _aliceLaptop->state.deviceId()};
    }

private slots:
    // The clipboard needs a GUI application, so the run stops here without one.
    void initTestCase()
    {
        QVERIFY(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
        _server = std::make_unique<ServerProcess>(QStringList{"I1", "I2", "I3"}, _serverData.path());
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = _account("alice", "I1");
        _bob = _account("bob", "I2");
        _carol = _account("carol", "I3");
        // The laptop logs in as alice instead of registering, which makes it a second device of
        // the same account.
        _aliceLaptop = std::make_unique<SignedInClient>(_server->baseUrl());
        _aliceLaptop->login("alice");
        await(_alice->messaging().addFriend("bob"));
        await(_alice->messaging().addFriend("carol"));
    }

    // The menu depends on owner, type and recall: own text gets all three entries, a peer's text
    // has no recall, pictures and files have no copy, and a recalled message has no entries.
    void menuEntriesFollowOwnerTypeAndRecall()
    {
        const Message ownText = _say(*_alice, *_bob, QStringLiteral("hi bob"));
        const Message peerText = _say(*_bob, *_alice, QStringLiteral("hi alice"));
        const Message ownPicture = _sendFile(*_alice, *_bob, pictureBytes(), QStringLiteral("sea.png"));
        const Message peerFile = _sendFile(*_bob, *_alice, QByteArray(100, 'f'), QStringLiteral("notes.txt"));
        const Message recalled = _say(*_alice, *_bob, QStringLiteral("oops"));
        await(_alice->messaging().recall(recalled.id));

        OpenChat chat(*_alice, *_bob);
        QTRY_VERIFY(chat.settled());
        const QStringList all{"copy", "forward", "recall"};
        QCOMPARE(chat.menu(ownText.id), all);
        QCOMPARE(chat.menu(peerText.id), QStringList({"copy", "forward"}));
        QCOMPARE(chat.menu(ownPicture.id), QStringList({"forward", "recall"}));
        QCOMPARE(chat.menu(peerFile.id), QStringList({"forward"}));
        QCOMPARE(chat.menu(recalled.id), QStringList());
        // Recall is the last entry of an own text. Its label and danger flag are checked.
        const QVariantMap recall = chat.view.actions()->menuEntries(double(ownText.id)).last().toMap();
        QCOMPARE(recall.value("label").toString(), QStringLiteral("撤回"));
        QVERIFY(recall.value("danger").toBool());

        // A text that could not be decrypted copies what it shows, and is not sent on.
        chat.view.messages()->addUndecryptable({peerText.id, ownText.id});
        QCOMPARE(chat.menu(peerText.id), QStringList({"copy"}));
        QCOMPARE(chat.menu(ownText.id), QStringList({"copy", "recall"}));
    }

    void copyWaitsForTheDecryptedText()
    {
        const Message text = _say(*_bob, *_alice, QStringLiteral("复制我 copy me"));
        // DetachedActions has no view to decrypt the text, so copy must refuse and leave the
        // clipboard as it was.
        DetachedActions chat(*_alice, *_bob, text);

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        chat.actions.copy(double(text.id));
        QCOMPARE(chat.lastToast(), QStringLiteral("内容尚未解密完成"));
        QCOMPARE(clipboardText(), QStringLiteral("before"));

        chat.context.messages.addDecrypted({{text.id, QStringLiteral("复制我 copy me")}});
        // choose() with "copy" runs the same action as copy() once the decrypted text is present.
        chat.actions.choose(QStringLiteral("copy"), double(text.id));
        QCOMPARE(chat.lastToast(), QStringLiteral("已复制"));
        QCOMPARE(clipboardText(), QStringLiteral("复制我 copy me"));
    }

    void recallTurnsOwnMessagesIntoRecalledOnBothSides()
    {
        const Message text = _say(*_alice, *_bob, QStringLiteral("take this back"));
        const Message picture = _sendFile(*_alice, *_bob, pictureBytes(), QStringLiteral("wrong.jpg"));
        const Message file = _sendFile(*_alice, *_bob, QByteArray(300, 'd'), QStringLiteral("draft.pdf"));
        OpenChat mine(*_alice, *_bob);
        QTRY_VERIFY(mine.settled());
        // Each message is recalled through Alice's view. Bob's view is opened afterwards, so it
        // gets the recalled state from the server's history.
        for (const Message &m : {text, picture, file})
            await(mine.view.actions()->recallMessage(m.id));
        OpenChat theirs(*_bob, *_alice);
        QTRY_VERIFY(theirs.settled());
        for (OpenChat *chat : {&mine, &theirs}) {
            for (const Message &m : {text, picture, file}) {
                QVERIFY(chat->role(m.id, MessageListModel::RecalledRole).toBool());
                QCOMPARE(chat->role(m.id, MessageListModel::TextRole).toString(),
                         QStringLiteral("消息已撤回"));
            }
        }
        // A successful recall shows no toast.
        QCOMPARE(mine.actionToasts.count(), 0);
    }

    void recallOfAPeersMessageShowsTheServersRefusal()
    {
        const Message theirs = _say(*_bob, *_alice, QStringLiteral("not yours"));
        OpenChat chat(*_alice, *_bob);
        QTRY_VERIFY(chat.settled());
        // The server refuses to recall a peer's message. Its message becomes the toast, and the
        // row stays unrecalled.
        await(chat.view.actions()->recallMessage(theirs.id));
        QCOMPARE(chat.lastToast(chat.actionToasts), QStringLiteral("只能撤回自己发送的消息"));
        QVERIFY(!chat.role(theirs.id, MessageListModel::RecalledRole).toBool());
    }

    void forwardedBurnTextArrivesAsAnOrdinaryText()
    {
        const Message secret = _say(*_bob, *_alice, QStringLiteral("秘密 secret"), true);
        OpenChat chat(*_alice, *_bob);
        QTRY_VERIFY(chat.settled());

        // A burn text forwarded to Carol arrives as a plain text: not burn-after-reading, with no
        // target device, and still decryptable with Alice's key.
        await(chat.view.actions()->forwardMessage(secret.id, _friendTarget(*_carol)));
        QCOMPARE(chat.lastToast(chat.actionToasts), QStringLiteral("已转发给 carol"));
        const Message atCarol = _newest(*_carol, _alice->id());
        QCOMPARE(atCarol.type, QStringLiteral("text"));
        QVERIFY(!atCarol.burnAfter);
        QVERIFY(_targetDeviceOf(atCarol.id).isNull());
        QCOMPARE(await(_carol->messaging().decryptText(atCarol, _alice->publicKey())),
                 QStringLiteral("秘密 secret"));

        await(chat.view.actions()->forwardMessage(secret.id, _laptopTarget()));
        QCOMPARE(chat.lastToast(chat.actionToasts), QStringLiteral("已转发给 笔记本"));
        // The laptop reads its chat with Alice's main device. The server must have stored the
        // laptop's device id as the target.
        const Message atLaptop = _newest(*_aliceLaptop, _alice->id(), _alice->state.deviceId());
        QCOMPARE(_targetDeviceOf(atLaptop.id).toString(), _aliceLaptop->state.deviceId().value_or(QString()));
        QCOMPARE(await(_aliceLaptop->messaging().decryptText(atLaptop, _alice->publicKey())),
                 QStringLiteral("秘密 secret"));
        // Forwarding burns nothing: the original is still there, unopened.
        QVERIFY(_serverHolds(*_alice, _bob->id(), secret.id));
    }

    void forwardOfAnUndecryptedTextIsRefused()
    {
        const Message text = _say(*_bob, *_alice, QStringLiteral("later"));
        DetachedActions chat(*_alice, *_bob, text);
        const Message before = _newest(*_carol, _alice->id());
        // Forwarding refuses an undecrypted text. Carol's newest message id stays the same, so
        // nothing was sent.
        await(chat.actions.forwardMessage(text.id, _friendTarget(*_carol)));
        QCOMPARE(chat.lastToast(), QStringLiteral("内容尚未解密完成"));
        QCOMPARE(_newest(*_carol, _alice->id()).id, before.id);
    }

    void forwardedPicturesAndFilesAreSentAnew()
    {
        const QByteArray picture = pictureBytes();
        const QByteArray document = QByteArray(5000, 'z');
        const Message sentPicture = _sendFile(*_bob, *_alice, picture, QStringLiteral("海边.png"));
        const Message sentFile = _sendFile(*_bob, *_alice, document, QStringLiteral("plan.pdf"));
        OpenChat chat(*_alice, *_bob);
        QTRY_VERIFY(chat.settled());
        // The forwarded files pass through temporary files, and leave none.
        const QTemporaryDir temp;
        const QByteArray tempBefore = qgetenv("TMPDIR");
        // Points TMPDIR at the empty directory so any leftover temporary file shows up. The scope
        // guard restores TMPDIR even if a check returns early.
        qputenv("TMPDIR", temp.path().toUtf8());
        const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", tempBefore); });

        await(chat.view.actions()->forwardMessage(sentPicture.id, _friendTarget(*_carol)),
              std::chrono::seconds(30));
        // The second-to-last toast is the progress message, and the last one is the success.
        QCOMPARE(chat.actionToasts.at(chat.actionToasts.count() - 2).first().toString(),
                 QStringLiteral("正在转发…"));
        QCOMPARE(chat.lastToast(chat.actionToasts), QStringLiteral("已转发给 carol"));
        const Message atCarol = _newest(*_carol, _alice->id());
        QCOMPARE(atCarol.type, QStringLiteral("image"));
        const FileMetadata carolMeta = FileMetadata::read(atCarol.metadata);
        QCOMPARE(carolMeta.originalName.value_or(QString()), QStringLiteral("海边.png"));
        // A different file id shows that the picture was uploaded again instead of reusing the
        // original.
        QVERIFY(carolMeta.fileId != FileMetadata::read(sentPicture.metadata).fileId);
        // Decrypted with Alice's key, since Alice is the one who forwarded it.
        QCOMPARE(await(_carol->files().downloadDecryptedFile(*carolMeta.encryptedFileKey, *carolMeta.fileId,
                                                             _alice->publicKey())),
                 picture);

        await(chat.view.actions()->forwardMessage(sentFile.id, _laptopTarget()), std::chrono::seconds(30));
        QCOMPARE(chat.lastToast(chat.actionToasts), QStringLiteral("已转发给 笔记本"));
        const Message atLaptop = _newest(*_aliceLaptop, _alice->id(), _alice->state.deviceId());
        QCOMPARE(atLaptop.type, QStringLiteral("file"));
        QCOMPARE(_targetDeviceOf(atLaptop.id).toString(), _aliceLaptop->state.deviceId().value_or(QString()));
        const FileMetadata laptopMeta = FileMetadata::read(atLaptop.metadata);
        QCOMPARE(await(_aliceLaptop->files().downloadDecryptedFile(*laptopMeta.encryptedFileKey,
                                                                   *laptopMeta.fileId, _alice->publicKey())),
                 document);
        // Hidden entries are included, so no temporary file of any kind may be left behind.
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void fileFromAnOwnDeviceChatGoesToAFriendWithoutDevice()
    {
        const std::optional<QString> desk = _alice->state.deviceId();
        const QByteArray bytes(2000, 'k');
        // The laptop sends a file to Alice's main device. The main client then opens that
        // own-device chat and forwards the file to Bob.
        _sendFile(*_aliceLaptop, *_alice, bytes, QStringLiteral("from-laptop.zip"), desk);
        OpenChat chat(*_alice, *_alice, _aliceLaptop->state.deviceId());
        QTRY_VERIFY(chat.settled());
        // The received file is taken to be the last row of the settled chat.
        const qint64 received = chat.rows().messages().last().id;

        await(chat.view.actions()->forwardMessage(received, _friendTarget(*_bob)), std::chrono::seconds(30));
        QCOMPARE(chat.lastToast(chat.actionToasts), QStringLiteral("已转发给 bob"));
        const Message atBob = _newest(*_bob, _alice->id());
        QCOMPARE(atBob.type, QStringLiteral("file"));
        // The copy sent to Bob has no target device, while the original keeps the device it was
        // sent to.
        QVERIFY(_targetDeviceOf(atBob.id).isNull());
        QVERIFY(!_targetDeviceOf(received).isNull());
        const FileMetadata meta = FileMetadata::read(atBob.metadata);
        QCOMPARE(await(_bob->files().downloadDecryptedFile(*meta.encryptedFileKey, *meta.fileId,
                                                           _alice->publicKey())),
                 bytes);
    }

    void fileSentOverTheLocalNetworkCannotBeForwarded()
    {
        // A local-network file message carries only metadata built by lanFileMetadata and has no
        // server copy to forward. Forwarding gives a single refusal toast and sends nothing to
        // Carol.
        const Message lanFile = await(_bob->messaging().sendFileMessage(
            QStringLiteral("直传.mov"), lanFileMetadata(QStringLiteral("直传.mov"), 42), _alice->id(),
            _bob->state.deviceId(), std::nullopt, QStringLiteral("file")));
        OpenChat chat(*_alice, *_bob);
        QTRY_VERIFY(chat.settled());
        const Message before = _newest(*_carol, _alice->id());
        await(chat.view.actions()->forwardMessage(lanFile.id, _friendTarget(*_carol)));
        QCOMPARE(chat.actionToasts.count(), 1);
        QCOMPARE(chat.lastToast(chat.actionToasts), QStringLiteral("该文件没有可转发的副本"));
        QCOMPARE(_newest(*_carol, _alice->id()).id, before.id);
    }

    void burnAfterReadingOpensThenVanishesEverywhere()
    {
        const Message secret = _say(*_bob, *_alice, QStringLiteral("阅后即焚的内容"), true);
        OpenChat chat(*_alice, *_bob);
        // Time scale 0.05 shortens the burn delay to a twentieth, so the test does not wait the
        // full delay.
        chat.view.burns()->setTimeScale(0.05);
        QTRY_VERIFY(chat.settled());
        // An unopened burn text from the peer is hidden behind a placeholder until it is revealed.
        QVERIFY(chat.role(secret.id, MessageListModel::BurnHiddenRole).toBool());
        QCOMPARE(chat.role(secret.id, MessageListModel::TextRole).toString(),
                 QStringLiteral("🔥 阅后即焚 · 点击查看"));

        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        // Created before the reveal, so the row removal after the timer fires is caught.
        QSignalSpy removed(chat.view.messages(), &QAbstractItemModel::rowsRemoved);
        await(chat.view.burns()->revealMessage(secret.id));
        QVERIFY(chat.role(secret.id, MessageListModel::BurnRevealedRole).toBool());
        QCOMPARE(chat.role(secret.id, MessageListModel::TextRole).toString(),
                 QStringLiteral("🔥 阅后即焚的内容"));
        // Revealing starts exactly one burn timer for the message.
        QCOMPARE(chat.view.burns()->timerCount(), 1);
        // Opening twice keeps the one timer.
        await(chat.view.burns()->revealMessage(secret.id));
        QCOMPARE(chat.view.burns()->timerCount(), 1);
        // Revealing does not touch the clipboard.
        QCOMPARE(clipboardText(), QStringLiteral("untouched"));

        // After the scaled delay, the row goes, its decrypted text is dropped and the timer ends
        // without a toast. The server no longer holds the message for either side.
        QTRY_COMPARE(removed.count(), 1);
        QVERIFY(!chat.holds(secret.id));
        QVERIFY(!chat.rows().isDecrypted(secret.id));
        QCOMPARE(chat.view.burns()->timerCount(), 0);
        QCOMPARE(chat.burnToasts.count(), 0);
        QVERIFY(!_serverHolds(*_alice, _bob->id(), secret.id));
        QVERIFY(!_serverHolds(*_bob, _alice->id(), secret.id));
        // A reload brings nothing back.
        await(chat.view.history()->load());
        QVERIFY(!chat.holds(secret.id));
    }

    void closingWithinTheDelayLeavesItUnburnedAndHidden()
    {
        const Message secret = _say(*_bob, *_alice, QStringLiteral("not yet"), true);
        {
            OpenChat chat(*_alice, *_bob);
            chat.view.burns()->setTimeScale(0.05);
            QTRY_VERIFY(chat.settled());
            await(chat.view.burns()->revealMessage(secret.id));
            QVERIFY(chat.view.burns()->hasTimer(secret.id));
            chat.view.close();
            // Closing the view drops all burn timers and hides the text again.
            QCOMPARE(chat.view.burns()->timerCount(), 0);
            QVERIFY(chat.role(secret.id, MessageListModel::BurnHiddenRole).toBool());
            // Past the shortened delay: had a timer survived, it would have burned by now.
            QTest::qWait(int(std::chrono::milliseconds(BurnTimers::burnDelay).count() * 0.05) * 4);
            QCOMPARE(chat.burnToasts.count(), 0);
        }
        // Never burned, so the server still holds the message, and a new view shows it hidden
        // again.
        QVERIFY(_serverHolds(*_alice, _bob->id(), secret.id));
        OpenChat again(*_alice, *_bob);
        QTRY_VERIFY(again.settled());
        QVERIFY(again.role(secret.id, MessageListModel::BurnHiddenRole).toBool());
    }

    void failedBurnKeepsTheTextWithoutANewTimer()
    {
        const Message secret = _say(*_bob, *_alice, QStringLiteral("burned elsewhere"), true);
        OpenChat chat(*_alice, *_bob);
        QTRY_VERIFY(chat.settled());
        await(chat.view.burns()->revealMessage(secret.id));
        // The laptop opened it first and burned it there.
        await(_aliceLaptop->messaging().burn(secret.id));
        await(chat.view.burns()->burnMessage(secret.id));
        // The failed burn shows one toast. The text stays revealed, and no timer is left or
        // started by revealing again.
        QCOMPARE(chat.burnToasts.count(), 1);
        QVERIFY(!chat.lastToast(chat.burnToasts).isEmpty());
        QVERIFY(chat.role(secret.id, MessageListModel::BurnRevealedRole).toBool());
        QCOMPARE(chat.role(secret.id, MessageListModel::TextRole).toString(),
                 QStringLiteral("🔥 burned elsewhere"));
        QCOMPARE(chat.view.burns()->timerCount(), 0);
        await(chat.view.burns()->revealMessage(secret.id));
        QCOMPARE(chat.view.burns()->timerCount(), 0);
    }

    void ownBurnTextShowsAtOnceAndNeverBurns()
    {
        // The sender's own burn text shows at once with the flame prefix. It is never hidden, and
        // revealing it starts no timer.
        const Message mine = _say(*_alice, *_bob, QStringLiteral("只给你看"), true);
        OpenChat chat(*_alice, *_bob);
        QTRY_VERIFY(chat.settled());
        QVERIFY(!chat.role(mine.id, MessageListModel::BurnHiddenRole).toBool());
        QVERIFY(!chat.role(mine.id, MessageListModel::BurnRevealedRole).toBool());
        QCOMPARE(chat.role(mine.id, MessageListModel::TextRole).toString(), QStringLiteral("🔥 只给你看"));
        await(chat.view.burns()->revealMessage(mine.id));
        QCOMPARE(chat.view.burns()->timerCount(), 0);
    }
};

// QTEST_MAIN provides the application that initTestCase checks is a QGuiApplication, which the
// clipboard tests need.
QTEST_MAIN(MessageActionsTest)
#include "tst_message_actions.moc"
