// SPDX-License-Identifier: GPL-3.0-or-later
// Key pinning and safety numbers against the real server: a friend's key is pinned
// on first sight; a key swapped behind the users' backs (here in the server's
// database) raises the warning in the list and the chat, holds the first send for
// one confirmation, and goes only when the user accepts the new key. An open chat
// looks at the friend list itself, so a key swapped while it is open is caught before
// its first send, and what it sends is sealed for the key the server presents now.

#include "coro_test.h"
#include "crypto/base64.h"
#include "crypto/primitives.h"
#include "crypto/safety_number.h"
#include "models/file_metadata.h"
#include "screens/chat/chat_view_state.h"
#include "screens/home/conversation_list_model.h"
#include "screens/trust/safety_number_state.h"
#include "server_key_swap.h"
#include "server_process.h"
#include "services/key_pins.h"
#include "signed_in_client.h"
#include "test_files.h"

#include <QAbstractItemModelTester>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace parlo;
using namespace parlo::test;

namespace {

QString freshPublicKey()
{
    return encodeBase64(crypto::x25519PublicKey(crypto::clampPrivateKey(crypto::randomBytes(32))));
}

// The key pair a user makes anew, as on a reinstall.
KeyPairData freshKeyPair()
{
    const QByteArray privateKey = crypto::clampPrivateKey(crypto::randomBytes(32));
    return {privateKey, crypto::x25519PublicKey(privateKey)};
}

// A chat of `owner` with `peerId`, opened with the key the owner's lists hold.
void openChat(ChatViewState &view, AppState &owner, qint64 peerId)
{
    QString key;
    for (const Conversation &conversation : owner.conversations()) {
        if (conversation.peerId == peerId && !conversation.isOwnDevice())
            key = conversation.peerIdPub;
    }
    view.setAppState(&owner);
    view.setPeerId(double(peerId));
    view.setPeerPublicKey(key);
    view.open();
}

int rowOf(const ConversationListModel &model, qint64 peerId)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.conversationAt(row).peerId == peerId && !model.conversationAt(row).isOwnDevice())
            return row;
    }
    return -1;
}

} // namespace

class KeyTrustTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<SignedInClient> _alice, _bob, _carol;
    QString _bobRealKey;

    // The newest message between `friend_` and alice, as the server holds it.
    Message _newestWith(SignedInClient &friend_)
    {
        return await(friend_.messaging().getHistory(_alice->id(), std::nullopt, std::nullopt, 1)).value(0);
    }
    Message _carolsNewest() { return _newestWith(*_carol); }
    // What `friend_` opens of alice's `message` holding only `keys`: the text or the file's bytes.
    QByteArray _openAs(SignedInClient &friend_, const Message &message, const KeyPairData &keys)
    {
        SessionData session = friend_.session;
        session.keyPair = keys;
        try {
            if (message.type == QLatin1String("text"))
                return await(MessagingService(friend_.api, friend_.crypto, session)
                                 .decryptText(message, _alice->publicKey()))
                    .toUtf8();
            const FileMetadata metadata = FileMetadata::read(message.metadata);
            const QTemporaryDir cache;
            return await(FileService(friend_.api, friend_.crypto, session, cache.path())
                             .downloadDecryptedFile(metadata.encryptedFileKey.value_or(QString()),
                                                    metadata.fileId.value_or(0), _alice->publicKey()));
        } catch (const std::exception &e) {
            return QByteArray("failed: ") + e.what();
        }
    }

    // Another run of the app on alice's installation, signed in from its stored session.
    std::unique_ptr<AppState> _aliceAgain()
    {
        auto state = std::make_unique<AppState>(
            StorageLocation{_alice->preferencesFolder(), false},
            AppStateOptions{.serverBaseUrl = _server->baseUrl(), .lan = std::nullopt, .realtime = false});
        await(state->loadSettings());
        if (!await(state->restoreSession()))
            return nullptr;
        await(state->refresh());
        return state;
    }

    // The digits `parlo-cli safety-number PEER` prints for `user`, signed in with a profile of its own.
    QString _cliSafetyNumber(const QString &user, const QString &peer)
    {
        QTemporaryDir profile;
        const QStringList common{"--server", _server->baseUrl().toString(), "--profile", profile.path(),
                                 "--json"};
        QProcess login;
        login.start(binDir() + "/parlo-cli", common + QStringList{"login", user});
        login.write(testPassword.toUtf8() + "\n");
        login.closeWriteChannel();
        if (!login.waitForFinished(60000) || login.exitCode() != 0)
            return QStringLiteral("login failed: ") + QString::fromUtf8(login.readAllStandardError());
        QProcess command;
        command.start(binDir() + "/parlo-cli", common + QStringList{"safety-number", peer});
        if (!command.waitForFinished(60000) || command.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromUtf8(command.readAllStandardError());
        const auto record =
            nlohmann::json::parse(command.readAllStandardOutput().toStdString(), nullptr, false);
        return record.is_object() ? QString::fromStdString(record.value("safetyNumber", std::string()))
                                  : QString();
    }

    // Every text of `sent` opens in a chat of `owner` with `peerId`.
    void _expectOpen(AppState &owner, qint64 peerId, const QList<std::pair<qint64, QString>> &sent)
    {
        ChatViewState view;
        openChat(view, owner, peerId);
        QTRY_VERIFY(!view.history()->initialLoading());
        for (const auto &[id, text] : sent)
            QTRY_COMPARE(view.messages()->decryptedText(id), text);
    }

private slots:
    void initTestCase()
    {
        _server = std::make_unique<ServerProcess>(
            QStringList{"invite-alice", "invite-bob", "invite-carol", "invite-dave"});
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = std::make_unique<SignedInClient>(_server->baseUrl());
        _alice->registerAccount("alice", "invite-alice");
        _bob = std::make_unique<SignedInClient>(_server->baseUrl());
        _bob->registerAccount("bob", "invite-bob");
        _bobRealKey = _bob->publicKey();
        await(_alice->messaging().addFriend("bob"));
        await(_bob->messaging().sendText(_alice->id(), "hi alice", _alice->publicKey(), std::nullopt,
                                         std::nullopt));
        _carol = std::make_unique<SignedInClient>(_server->baseUrl());
        _carol->registerAccount("carol", "invite-carol");
        await(_alice->messaging().addFriend("carol"));
        await(_carol->messaging().sendText(_alice->id(), "hi, it's carol", _alice->publicKey(), std::nullopt,
                                           std::nullopt));
        await(_alice->state.refresh());
        await(_bob->state.refresh());
    }

    void firstSightPins()
    {
        const KeyTrust &trust = _alice->state.keyTrust();
        QVERIFY(!trust.keyChanged(_bob->id()));
        const std::optional<KeyPin> pin =
            KeyPins(StorageLocation{_alice->preferencesFolder(), false}, _alice->id()).pin(_bob->id());
        QVERIFY(pin);
        QCOMPARE(pin->publicKey, _bobRealKey);
        QVERIFY(!pin->verified);
    }

    void safetyNumbersMatchOnBothSidesAndInTheCli()
    {
        SafetyNumberState aliceSide, bobSide;
        aliceSide.setAppState(&_alice->state);
        aliceSide.setPeerId(double(_bob->id()));
        bobSide.setAppState(&_bob->state);
        bobSide.setPeerId(double(_alice->id()));
        QCOMPARE(aliceSide.digits().size(), 60);
        QCOMPARE(aliceSide.digits(), bobSide.digits());
        QCOMPARE(aliceSide.groups().size(), 12);
        QCOMPARE(_cliSafetyNumber("alice", "bob"), aliceSide.digits());
        QCOMPARE(_cliSafetyNumber("bob", "alice"), aliceSide.digits());
    }

    void swappedKeyWarnsAndAsksOnceBeforeSending()
    {
        ConversationListModel rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setSource(&_alice->state);
        const int row = rowOf(rows, _bob->id());
        QVERIFY(row >= 0);
        QVERIFY(!rows.index(row).data(ConversationListModel::KeyChangedRole).toBool());

        ChatViewState view;
        view.setAppState(&_alice->state);
        view.setPeerId(double(_bob->id()));
        view.setPeerPublicKey(_bobRealKey);
        view.open();
        QTRY_VERIFY(!view.history()->initialLoading());
        const qsizetype before = view.messages()->messages().size();
        SafetyNumberState safety;
        safety.setAppState(&_alice->state);
        safety.setPeerId(double(_bob->id()));
        const QString oldDigits = safety.digits();

        // The warning follows the next list reload, without reopening anything.
        QVERIFY(swapKeyOnServer(_server->dataDir(), _bob->id(), freshPublicKey()));
        await(_alice->state.refresh());
        QVERIFY(_alice->state.keyTrust().keyChanged(_bob->id()));
        QVERIFY(rows.index(rowOf(rows, _bob->id())).data(ConversationListModel::KeyChangedRole).toBool());
        QVERIFY(view.keyGuard()->keyChanged());
        QVERIFY(safety.digits() != oldDigits);
        QCOMPARE(view.body(), ChatViewState::List); // reading still works

        // "取消" sends nothing and gives the text back.
        view.composer()->setText("the code is 1234");
        view.composer()->submit();
        QTRY_VERIFY(view.keyGuard()->confirming());
        QCOMPARE(view.composer()->text(), QString());
        view.keyGuard()->cancelSend();
        QVERIFY(!view.keyGuard()->confirming());
        QCOMPARE(view.composer()->text(), QStringLiteral("the code is 1234"));
        QCOMPARE(view.messages()->messages().size(), before);

        // "仍然发送" sends, and the next send goes without asking.
        view.composer()->submit();
        QVERIFY(view.keyGuard()->confirming());
        view.keyGuard()->confirmSend();
        QTRY_COMPARE(view.messages()->messages().size(), before + 1);
        view.composer()->setText("second");
        view.composer()->submit();
        QVERIFY(!view.keyGuard()->confirming());
        QTRY_COMPARE(view.messages()->messages().size(), before + 2);
        // Confirming a send is not accepting the key: the warning stays.
        QVERIFY(view.keyGuard()->keyChanged());
    }

    void pinsSurviveANewRun()
    {
        const std::unique_ptr<AppState> again = _aliceAgain();
        QVERIFY(again);
        QVERIFY(again->keyTrust().keyChanged(_bob->id()));
        QVERIFY(again->keyTrust().needsSendConfirmation(_bob->id()));
    }

    void acceptingClearsTheWarningForGood()
    {
        ChatViewState view;
        view.setAppState(&_alice->state);
        view.setPeerId(double(_bob->id()));
        view.open();
        QVERIFY(view.keyGuard()->keyChanged());
        view.keyGuard()->accept();
        QVERIFY(!view.keyGuard()->keyChanged());
        QVERIFY(!_alice->state.keyTrust().needsSendConfirmation(_bob->id()));

        const std::unique_ptr<AppState> again = _aliceAgain();
        QVERIFY(again);
        QVERIFY(!again->keyTrust().keyChanged(_bob->id()));
    }

    void verifiedUntilTheKeyChangesAgain()
    {
        SafetyNumberState safety;
        safety.setAppState(&_alice->state);
        safety.setPeerId(double(_bob->id()));
        QVERIFY(!safety.verified());
        safety.markVerified();
        QVERIFY(safety.verified());
        const std::unique_ptr<AppState> again = _aliceAgain();
        QVERIFY(again);
        QVERIFY(again->keyTrust().verified(_bob->id()));

        QVERIFY(swapKeyOnServer(_server->dataDir(), _bob->id(), _bobRealKey));
        await(_alice->state.refresh());
        QVERIFY(!safety.verified());
        QVERIFY(_alice->state.keyTrust().keyChanged(_bob->id()));
    }

    void signOutAndInKeepsThePins()
    {
        await(_alice->state.logout());
        _alice->login("alice");
        await(_alice->state.refresh());
        QVERIFY(_alice->state.keyTrust().keyChanged(_bob->id()));
    }

    void aKeySwappedWhileTheChatIsOpenIsCaughtBeforeItsFirstSend()
    {
        ChatViewState view;
        openChat(view, _alice->state, _carol->id());
        QTRY_VERIFY(!view.history()->initialLoading());
        QVERIFY(!view.keyGuard()->keyChanged());

        // Nothing reloads alice's lists after the swap: the send itself has to notice it.
        const KeyPairData carolsNewKeys = freshKeyPair();
        QVERIFY(swapKeyOnServer(_server->dataDir(), _carol->id(), carolsNewKeys.publicBase64()));
        const qint64 newestBefore = _carolsNewest().id;
        view.composer()->setText("the door code is 4821");
        view.composer()->submit();
        QTRY_VERIFY(view.keyGuard()->confirming());
        QVERIFY(view.keyGuard()->keyChanged());
        QCOMPARE(_carolsNewest().id, newestBefore);
        QCOMPARE(view.composer()->text(), QString()); // held by the question; "取消" puts it back

        // "仍然发送": sealed for the key the server presents now, which carol holds.
        view.keyGuard()->confirmSend();
        QTRY_VERIFY(_carolsNewest().id != newestBefore);
        const Message sent = _carolsNewest();
        QCOMPARE(_openAs(*_carol, sent, carolsNewKeys), QByteArray("the door code is 4821"));
        // The chat reads it with that key too.
        QTRY_COMPARE(view.messages()->decryptedText(sent.id), QStringLiteral("the door code is 4821"));

        // The chat looked once as it opened and once before its first send; later sends ask nothing
        // more. (A send refreshes the conversation list, which reads the friends along with it.)
        const auto looks = [this] {
            const QByteArray log = _server->log();
            return log.count("GET /api/friends ") - log.count("GET /api/conversations");
        };
        const qsizetype messagesBefore = view.messages()->messages().size();
        QTRY_VERIFY(!_alice->state.loading());
        const qsizetype looksBefore = looks();
        view.composer()->setText("and the alarm code is 0000");
        view.composer()->submit();
        QTRY_COMPARE(view.messages()->messages().size(), messagesBefore + 1);
        QTRY_VERIFY(!_alice->state.loading());
        QCOMPARE(looks(), looksBefore);
    }

    void aKeySwappedBeforeTheChatOpensShowsAsItOpensAndAcceptedGetsTheFile()
    {
        _alice->state.keyTrust().accept(_carol->id());
        const KeyPairData carolsNewKeys = freshKeyPair();
        QVERIFY(swapKeyOnServer(_server->dataDir(), _carol->id(), carolsNewKeys.publicBase64()));

        ChatViewState view;
        openChat(view, _alice->state, _carol->id());
        QTRY_VERIFY(view.keyGuard()->keyChanged());
        view.keyGuard()->accept();
        QVERIFY(!view.keyGuard()->keyChanged());

        // Sent right after accepting: sealed for the new key, not the one the view opened with.
        QTemporaryDir folder;
        const QString path = folder.filePath("plan.txt");
        writeFile(path, "floor plan, second draft");
        const qint64 newestBefore = _carolsNewest().id;
        view.uploads()->sendChosen(QUrl::fromLocalFile(path));
        QVERIFY(!view.keyGuard()->confirming());
        QTRY_VERIFY(_carolsNewest().id != newestBefore);
        QCOMPARE(_openAs(*_carol, _carolsNewest(), carolsNewKeys), QByteArray("floor plan, second draft"));
    }

    // A text sealed with a key alice's lists do not know yet shows as failed, and opens as
    // soon as the server's new key is seen, without reopening the chat.
    void aTextThatFailedWithAStaleKeyOpensOnceTheNewKeyIsSeen()
    {
        ChatViewState view;
        openChat(view, _alice->state, _carol->id());
        QTRY_VERIFY(!view.history()->initialLoading());
        await(_alice->state.refreshFriends()); // after the look the chat started as it opened

        const KeyPairData carolsNewKeys = freshKeyPair();
        QVERIFY(swapKeyOnServer(_server->dataDir(), _carol->id(), carolsNewKeys.publicBase64()));
        SessionData carolAfterReinstall = _carol->session;
        carolAfterReinstall.keyPair = carolsNewKeys;
        const Message sent = await(MessagingService(_carol->api, _carol->crypto, carolAfterReinstall)
                                       .sendText(_alice->id(), QStringLiteral("new phone, same carol"),
                                                 _alice->publicKey(), std::nullopt, std::nullopt));
        await(view.history()->load());
        QTRY_VERIFY(view.messages()->isUndecryptable(sent.id));

        await(_alice->state.refreshFriends());
        QTRY_COMPARE(view.messages()->decryptedText(sent.id), QStringLiteral("new phone, same carol"));
    }

    // Forwarding to a friend whose key changed asks as a send in that friend's chat does,
    // and what goes is sealed for the key the server presents now.
    void aForwardToAFriendWhoseKeyChangedAsksFirst()
    {
        ChatViewState view;
        openChat(view, _alice->state, _carol->id());
        QTRY_VERIFY(!view.history()->initialLoading());
        const Message original = _carolsNewest();
        QTRY_VERIFY(!view.messages()->decryptedText(original.id).isEmpty());

        const KeyPairData bobsNewKeys = freshKeyPair();
        QVERIFY(swapKeyOnServer(_server->dataDir(), _bob->id(), bobsNewKeys.publicBase64()));
        const ForwardTarget bob{_bob->id(), QStringLiteral("bob"), _bobRealKey, std::nullopt};
        QSignalSpy asked(view.actions(), &MessageActions::forwardConfirmationRequested);
        const qint64 newestBefore = _newestWith(*_bob).id;

        // "取消" forwards nothing.
        await(view.actions()->forwardMessage(original.id, bob));
        QCOMPARE(asked.count(), 1);
        view.actions()->cancelForward();
        QTest::qWait(200);
        QCOMPARE(_newestWith(*_bob).id, newestBefore);

        // "仍然发送" forwards it, sealed for bob's new key.
        await(view.actions()->forwardMessage(original.id, bob));
        QCOMPARE(asked.count(), 2);
        view.actions()->confirmForward();
        QTRY_VERIFY(_newestWith(*_bob).id != newestBefore);
        QCOMPARE(_openAs(*_bob, _newestWith(*_bob), bobsNewKeys),
                 view.messages()->decryptedText(original.id).toUtf8());

        // Asked once: the next forward goes straight away.
        const qint64 forwarded = _newestWith(*_bob).id;
        await(view.actions()->forwardMessage(original.id, bob));
        QCOMPARE(asked.count(), 2);
        QTRY_VERIFY(_newestWith(*_bob).id != forwarded);
    }

    // What was sealed before a friend's key changed still opens, with whichever key the
    // friend had then: before the change is accepted, after it, after a second one, and
    // in the next run.
    void earlierTextsOpenWithTheKeysTheyWereSealedWith()
    {
        SignedInClient dave(_server->baseUrl());
        dave.registerAccount("dave", "invite-dave");
        await(_alice->messaging().addFriend("dave"));
        const auto daveSends = [&](const KeyPairData &keys, const QString &text) {
            SessionData session = dave.session;
            session.keyPair = keys;
            const Message sent =
                await(MessagingService(dave.api, dave.crypto, session)
                          .sendText(_alice->id(), text, _alice->publicKey(), std::nullopt, std::nullopt));
            return std::pair(sent.id, text);
        };
        QList<std::pair<qint64, QString>> sent{daveSends(dave.session.keyPair, "sealed with the first key")};
        await(_alice->state.refresh());
        const Message own = await(_alice->messaging().sendText(dave.id(), "alice's, to the first key",
                                                               dave.publicKey(), std::nullopt, std::nullopt));
        sent.emplaceBack(own.id, QStringLiteral("alice's, to the first key"));

        for (const QString text : {"sealed with the second key", "sealed with the third key"}) {
            const KeyPairData next = freshKeyPair();
            QVERIFY(swapKeyOnServer(_server->dataDir(), dave.id(), next.publicBase64()));
            sent.append(daveSends(next, text));
            await(_alice->state.refresh());
            QVERIFY(_alice->state.keyTrust().keyChanged(dave.id()));
            _expectOpen(_alice->state, dave.id(), sent);
            if (QTest::currentTestFailed())
                return;
            _alice->state.keyTrust().accept(dave.id());
            _expectOpen(_alice->state, dave.id(), sent);
            if (QTest::currentTestFailed())
                return;
        }
        const std::unique_ptr<AppState> again = _aliceAgain();
        QVERIFY(again);
        _expectOpen(*again, dave.id(), sent);
    }
};

QTEST_MAIN(KeyTrustTest)
#include "tst_key_trust.moc"
