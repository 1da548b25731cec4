// SPDX-License-Identifier: GPL-3.0-or-later
// The session's services as the application state runs them, against the real server:
// list refresh with presence and avatars, events, friend removal, and files that a
// friend sends straight over the local network.

#include "coro_test.h"
#include "loopback_lan.h"
#include "server_process.h"
#include "signed_in_client.h"
#include "tcp_proxy.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace parlo;
using namespace parlo::test;

namespace {

const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'a');

const Conversation *conversationWith(const AppState &state, qint64 peerId)
{
    const QList<Conversation> &all = state.conversations();
    const auto found =
        std::find_if(all.cbegin(), all.cend(), [&](const Conversation &c) { return c.peerId == peerId; });
    return found == all.cend() ? nullptr : &*found;
}

bool hasFriend(const AppState &state, qint64 id)
{
    const QList<Friend> &all = state.friends();
    return std::any_of(all.cbegin(), all.cend(), [&](const Friend &f) { return f.id == id; });
}

QCoro::Task<> sendText(const SignedInClient *from, const SignedInClient *to, QString text)
{
    co_await from->messaging().sendText(to->id(), std::move(text), to->publicKey(), std::nullopt,
                                        std::nullopt);
}

QCoro::Task<> sendOverLan(const SignedInClient *from, LanPeer peer, QString receiverKey, QString fileName,
                          QByteArray bytes)
{
    const FileEncryptResult sealed = co_await from->files().encryptFile(bytes, receiverKey);
    co_await from->state.lan()->sendFile(
        peer,
        lanTransferHeader(from->id(), from->publicKey(), fileName, bytes.size(), sealed.encryptedFileKey),
        std::make_unique<BufferSource>(sealed.encrypted));
}

} // namespace

class SessionServicesTest : public QObject {
    Q_OBJECT

    QTemporaryDir _home; // this run's download folder lives here
    QTemporaryDir _serverData;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<SignedInClient> _alice, _aliceLaptop, _bob, _carol;

    std::unique_ptr<SignedInClient> _account(const QString &name, const QString &invite,
                                             std::optional<LanEndpoint> lan = std::nullopt)
    {
        auto client = std::make_unique<SignedInClient>(_server->baseUrl(), std::move(lan), true);
        client->registerAccount(name, invite);
        return client;
    }

private slots:
    void initTestCase()
    {
        // The system's download folder is resolved from these at each use.
        qputenv("HOME", _home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", _home.filePath(".config").toUtf8());

        _server = std::make_unique<ServerProcess>(QStringList{"S1", "S2", "S3"}, _serverData.path());
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        const LanEndpoint lan = loopbackLan();
        _alice = _account("alice", "S1", lan);
        _bob = _account("bob", "S2", lan);
        _carol = _account("carol", "S3");
        _aliceLaptop = std::make_unique<SignedInClient>(_server->baseUrl());
        _aliceLaptop->login("alice");
        await(_alice->messaging().addFriend("bob"));
        await(_alice->messaging().addFriend("carol"));
    }

    // Refreshes that events started finish before the clients go.
    void cleanupTestCase()
    {
        for (const auto *client : {_alice.get(), _aliceLaptop.get(), _bob.get(), _carol.get()})
            QTRY_VERIFY(!client->state.loading());
    }

    void refreshWithoutSessionDoesNothing()
    {
        QTemporaryDir prefs;
        AppState state(StorageLocation{prefs.path(), false},
                       AppStateOptions{.serverBaseUrl = _server->baseUrl(), .lan = std::nullopt});
        QSignalSpy changed(&state, &AppState::changed);
        await(state.refresh());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!state.messaging() && !state.files() && !state.lan());
    }

    void refreshLoadsListsPresenceAndAvatars()
    {
        await(_bob->state.uploadAvatar(png, "bob.png"));
        await(sendText(_bob.get(), _alice.get(), "hello"));

        AppState &state = _alice->state;
        QList<bool> loadingSeen;
        connect(&state, &AppState::changed, this, [&] { loadingSeen << state.loading(); });
        await(state.refresh());
        disconnect(&state, &AppState::changed, this, nullptr);

        QCOMPARE(loadingSeen.first(), true);
        QCOMPARE(loadingSeen.last(), false);
        QVERIFY(hasFriend(state, _bob->id()) && hasFriend(state, _carol->id()));
        const Conversation *withBob = conversationWith(state, _bob->id());
        QVERIFY(withBob);
        QCOMPARE(withBob->lastMessageType, QStringLiteral("text"));
        // Bob is connected, and the row shows the friend list's presence.
        const auto bob = std::find_if(state.friends().cbegin(), state.friends().cend(),
                                      [&](const Friend &f) { return f.id == _bob->id(); });
        QVERIFY(bob->online);
        QCOMPARE(withBob->online, bob->online);
        // Friends with an avatar have it cached; those without have no entry.
        QCOMPARE(state.avatarOf(_bob->id()), png);
        QVERIFY(!state.avatarOf(_carol->id()));
    }

    // A conversation with another own device fetches no avatar, even with one set.
    void ownDeviceRowFetchesNoAvatar()
    {
        await(_alice->state.uploadAvatar(png, "alice.png"));
        await(_aliceLaptop->messaging().sendText(_alice->id(), "note to self", _alice->publicKey(),
                                                 _aliceLaptop->state.deviceId(), _alice->state.deviceId()));
        await(_aliceLaptop->state.refresh());
        const Conversation *own = conversationWith(_aliceLaptop->state, _alice->id());
        QVERIFY(own);
        QVERIFY(own->isOwnDevice());
        QCOMPARE(own->deviceId, _alice->state.deviceId());
        QVERIFY(own->peerAvatar);
        QVERIFY(!_aliceLaptop->state.avatarOf(_alice->id()));
    }

    // A message event reloads the lists in the background and names the sender at once.
    void messageEventRefreshesLists()
    {
        AppState &state = _alice->state;
        QTRY_VERIFY(conversationWith(state, _bob->id())); // the lists of an earlier case
        const auto lastFromCarol = [&] {
            const Conversation *carol = conversationWith(state, _carol->id());
            return carol ? carol->lastMessageType : std::nullopt;
        };
        QCOMPARE(lastFromCarol(), std::nullopt); // a friend who has written nothing yet
        QSignalSpy chatEvents(&state, &AppState::chatEvents);
        await(sendText(_carol.get(), _alice.get(), "hi alice"));
        QTRY_VERIFY(!chatEvents.isEmpty());
        QCOMPARE(chatEvents.first().first().toLongLong(), _carol->id());
        QTRY_VERIFY(lastFromCarol() == QStringLiteral("text") && !state.loading());
    }

    // Two hundred messages that reach Alice at once reload each list a handful of times,
    // not once per message, and the lists end as a reload after the last message leaves them.
    void burstOfEventsReloadsListsAFewTimes()
    {
        TcpProxy network(quint16(_server->baseUrl().port()));
        SignedInClient alice(network.url(), std::nullopt, true);
        alice.login("alice");
        QSignalSpy events(&alice.state.realtime(), &RealtimeLink::eventReceived);
        QVERIFY(events.wait()); // the greeting: the connection is open

        network.hold();
        const QByteArray sentBefore = network.sent();
        Message last;
        for (int i = 0; i < 200; ++i)
            last = await(_bob->messaging().sendText(_alice->id(), QString::number(i), _alice->publicKey(),
                                                    std::nullopt, std::nullopt));
        network.release();

        QTRY_VERIFY(events.count() > 200);
        const auto withBob = [&] {
            const Conversation *row = conversationWith(alice.state, _bob->id());
            return row ? row->lastMessageTime : std::nullopt;
        };
        QTRY_COMPARE(withBob(), std::optional(last.createdAt));
        // A reload that the last events may have queued runs before the requests are counted.
        QTest::qWait(int(2 * ReloadCoalescer::defaultDelay.count()));
        QTRY_VERIFY(!alice.state.loading());
        const QByteArray sent = network.sent().mid(sentBefore.size());
        const qsizetype conversationLoads = sent.count("GET /api/conversations");
        const qsizetype friendLoads = sent.count("GET /api/friends ");
        QVERIFY2(conversationLoads >= 1 && conversationLoads <= 4,
                 qPrintable(QString::number(conversationLoads)));
        QVERIFY2(friendLoads >= 1 && friendLoads <= 4, qPrintable(QString::number(friendLoads)));
        QCOMPARE(alice.state.conversations(),
                 await(alice.messaging().getConversations(alice.state.deviceId())));
    }

    // Replies that arrive after a sign-out are dropped, even when another session began meanwhile.
    void signOutDuringRefreshDropsTheLists()
    {
        SignedInClient phone(_server->baseUrl());
        phone.login("bob");
        _server->pause(true);
        QCoro::Task<> refreshing = phone.state.refresh();
        QVERIFY(phone.state.loading());
        await(phone.state.logout());
        // Carol signs in on the phone (her stored session, as a sign-in would keep it).
        await(phone.auth.saveSession(_carol->session));
        QVERIFY(await(phone.state.restoreSession()));
        _server->pause(false);
        await(std::move(refreshing));
        QVERIFY(phone.state.conversations().isEmpty());
        QVERIFY(phone.state.friends().isEmpty());
        QVERIFY(!phone.state.loading());
    }

    void removeFriend()
    {
        AppState &state = _alice->state;
        await(state.refresh());
        QVERIFY(hasFriend(state, _carol->id()));
        await(state.removeFriend(_carol->id()));
        QVERIFY(!hasFriend(state, _carol->id()));
        QVERIFY(hasFriend(state, _bob->id()));
        // A failed deletion reaches the caller and leaves the list as it was.
        QVERIFY(awaitError(state.removeFriend(_carol->id())));
        QVERIFY(hasFriend(state, _bob->id()));
    }

    // Last: it signs Bob out.
    void lanFilesLandAndStopWithTheSession()
    {
        const LanService *aliceLan = _alice->state.lan();
        const LanService *bobLan = _bob->state.lan();
        QVERIFY(aliceLan && bobLan && !_carol->state.lan());
        QTRY_VERIFY_WITH_TIMEOUT(aliceLan->peerFor(_bob->id()), 15000);
        const LanPeer bob = *aliceLan->peerFor(_bob->id());
        QSignalSpy saved(&_bob->state, &AppState::lanFileSaved);
        const QByteArray bytes = QByteArray(300000, 'n') + "end";

        // No file folder set: the system's download folder.
        await(sendOverLan(_alice.get(), bob, _bob->publicKey(), "notes.txt", bytes));
        QTRY_COMPARE(saved.count(), 1);
        const QString downloads = QDir(_home.path()).filePath("Downloads");
        QCOMPARE(saved.at(0).at(0).toString(), QDir(downloads).filePath("notes.txt"));
        QCOMPARE(readFile(saved.at(0).at(0).toString()), bytes);

        // The chosen folder, folder parts of the name cut, a taken name numbered.
        QTemporaryDir inbox;
        await(_bob->state.setFileDir(inbox.path()));
        // The sender may finish before the receiver has written; each save is awaited so the
        // second file meets a taken name.
        int expected = 1;
        for (const QString name : {"../notes.txt", "notes.txt"}) {
            await(sendOverLan(_alice.get(), bob, _bob->publicKey(), name, bytes));
            ++expected; // not inside QTRY_COMPARE, which evaluates it on every try
            QTRY_COMPARE(saved.count(), expected);
        }
        QCOMPARE(saved.at(1).at(0).toString(), QDir(inbox.path()).filePath("notes.txt"));
        QCOMPARE(saved.at(2).at(0).toString(), QDir(inbox.path()).filePath("notes(1).txt"));
        QCOMPARE(readFile(saved.at(2).at(0).toString()), bytes);

        // Sign-out stops and drops the session's services: the port closes.
        await(_bob->state.logout());
        QVERIFY(!_bob->state.messaging() && !_bob->state.files() && !_bob->state.lan());
        QVERIFY(_bob->state.conversations().isEmpty() && _bob->state.friends().isEmpty());
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, bob.tcpPort);
        QVERIFY(!probe.waitForConnected(3000));
    }
};

QTEST_GUILESS_MAIN(SessionServicesTest)
#include "tst_session_services.moc"
