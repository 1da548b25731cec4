// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "crypto/primitives.h"
#include "fake_http_server.h"
#include "platform/host.h"
#include "server_process.h"
#include "state/app_state.h"
#include "utils/errors.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;
using parlo::test::await;
using parlo::test::awaitError;

namespace {

// Awaits a task for its effect alone.
QCoro::Task<> ignoringResult(QCoro::Task<bool> task)
{
    // The co_await drops the bool result, so a Task<bool> such as loadProfile's can sit in the
    // same conditional expression as the Task<> operations in
    // profileRequestsServeTheAccountSignedInMeanwhile.
    co_await std::move(task);
}

// The failing sign-in in registerSignOutSignInAndRestore sends these words without the blank (and
// a lower-case name), so a sign-in that trimmed the password would not fail there.
const QString password = QStringLiteral(" pass word"); // a leading blank is part of it

// The invite codes handed to the shared server are invite-0 to invite-19; signUp and
// registerAsAnotherClient each take the next one through invitesUsed, so at most twenty accounts
// can be registered this way in one run.
QStringList inviteCodes()
{
    QStringList codes;
    for (int i = 0; i < 20; ++i)
        codes << QStringLiteral("invite-%1").arg(i);
    return codes;
}

// A client of the test server over a preferences folder of its own.
struct Client {
    // An empty folder means the client keeps its preferences in its own temporary directory;
    // passing another client's folder starts a second run over the same stored session.
    Client(const QUrl &server, const QString &folder = {})
        : state(StorageLocation{folder.isEmpty() ? dir.path() : folder, false},
                AppStateOptions{.serverBaseUrl = server, .reconnectScale = 0.01, .lan = std::nullopt})
    {
        // Settings are loaded before the constructor returns, so every test starts on a fully
        // loaded state.
        await(state.loadSettings());
    }
    // Declared before state: members are built in declaration order, so dir exists when the
    // constructor passes dir.path() to state, and it is destroyed only after state.
    QTemporaryDir dir;
    AppState state;
};

// The path and body are taken by value, so they live in the coroutine frame for as long as the
// request runs; the reply is dropped.
QCoro::Task<> postJson(ApiClient *api, QString path, nlohmann::ordered_json body)
{
    co_await api->post(std::move(path), std::move(body));
}

} // namespace

// QtTest runs the private slots in declaration order against one server process, so accounts and
// invite codes used by earlier tests stay taken for later ones.
class TestAuthFlow : public QObject {
    Q_OBJECT

    parlo::test::ServerProcess server{inviteCodes()};
    // This is the index of the next unused invite code. arg(invitesUsed++) formats the current
    // value and then advances it, so after three sign-ups the next code is invite-3.
    int invitesUsed = 0;

    // Registering alone does not sign in: onAuthenticated installs the session, and the tests
    // expect that to set the API token.
    SessionData signUp(Client &client, const QString &name)
    {
        SessionData session = await(client.state.authService().registerAccount(
            name, password, QStringLiteral("invite-%1").arg(invitesUsed++)));
        client.state.onAuthenticated(session);
        return session;
    }

    // This counts the "/api/" occurrences in the server's log. The tests compare it before and
    // after a step to prove the step sent no request.
    int apiRequestsLogged() const { return int(server.log().count("/api/")); }

    // An account made by another client, stored as that client chose; the
    // authentication hash is right whenever libargon2 can derive it.
    void registerAsAnotherClient(Client &client, const QString &name, const QByteArray &salt,
                                 const QString &encPriv)
    {
        // A salt shorter than argon2MinSaltSize cannot be fed to the key derivation, so the
        // literal is sent as the hash instead; the sign-in test for that row expects the
        // short-salt message.
        QString authHash = QStringLiteral("unknown");
        if (salt.size() >= crypto::argon2MinSaltSize)
            authHash = await(client.state.crypto().computeAuthHash(
                await(client.state.crypto().deriveMasterKey(password, salt))));
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        body["username"] = name.toStdString();
        body["salt"] = salt.toBase64().toStdString();
        body["authHash"] = authHash.toStdString();
        // A random public key is enough here, since no test reads it back.
        body["idPub"] = crypto::randomBytes(32).toBase64().toStdString();
        // The wrapped private key is sent exactly as the row gives it, so it may be random Base64
        // or not Base64 at all.
        body["encPriv"] = encPriv.toStdString();
        body["inviteCode"] = QStringLiteral("invite-%1").arg(invitesUsed++).toStdString();
        await(postJson(&client.state.api(), QStringLiteral("/api/auth/register"), body));
    }

private slots:
    // The server starts once for the whole class; if it fails, its own error text becomes the
    // failure message.
    void initTestCase() { QVERIFY2(server.start(), qPrintable(server.error())); }

    void registerSignOutSignInAndRestore()
    {
        Client client(server.baseUrl());
        const SessionData registered = signUp(client, QStringLiteral("Ann"));
        QVERIFY(client.state.signedIn());
        QCOMPARE(client.state.session()->username, QStringLiteral("Ann"));
        QCOMPARE(client.state.api().token(), registered.token);
        // This checks that registration produced a full 32-byte private key, which the later
        // sign-in must unwrap to the same bytes.
        QCOMPARE(registered.keyPair.privateKey.size(), 32);

        // Logging out must clear the in-memory session, the API token and the stored copy, as the
        // next three checks show.
        await(client.state.logout());
        QVERIFY(!client.state.signedIn());
        QVERIFY(!client.state.api().token());
        QVERIFY(!await(SessionStore(StorageLocation{client.dir.path(), false}).load()));

        // A wrong password changes nothing; the right one unwraps the registered private key.
        QVERIFY(
            awaitError(client.state.authService().login(QStringLiteral("ann"), QStringLiteral("pass word"))));
        // A failed login must leave the client without a token.
        QVERIFY(!client.state.api().token());
        const SessionData signedIn = await(client.state.authService().login(QStringLiteral("Ann"), password));
        // login only returns the session; onAuthenticated is what signs the client in.
        client.state.onAuthenticated(signedIn);
        QCOMPARE(signedIn.userId, registered.userId);
        QCOMPARE(signedIn.keyPair.privateKey, registered.keyPair.privateKey);
        QCOMPARE(signedIn.keyPair.publicKey, registered.keyPair.publicKey);
        QCOMPARE(client.state.api().token(), signedIn.token);

        // A new start over the same folder is signed in without asking the server.
        const int before = apiRequestsLogged();
        // This is a second client over the first one's folder, as the app starting again; its own
        // temporary directory goes unused.
        Client restarted(server.baseUrl(), client.dir.path());
        QVERIFY(await(restarted.state.restoreSession()));
        QCOMPARE(restarted.state.session()->token, signedIn.token);
        QCOMPARE(restarted.state.session()->keyPair.privateKey, registered.keyPair.privateKey);
        QCOMPARE(restarted.state.api().token(), signedIn.token);
        // The wait gives any request the restore might have sent time to reach the server log
        // before the count is compared.
        QTest::qWait(200);
        QCOMPARE(apiRequestsLogged(), before);
    }

    // Closing the app while the registration derives its keys: the registration
    // that resumes afterwards stops with an error and sends nothing.
    void closingDuringKeyDerivationStops()
    {
        // The client is held in a unique_ptr so it can be destroyed while the registration task is
        // still pending.
        auto client = std::make_unique<Client>(server.baseUrl());
        // invitesUsed is not advanced, because this registration is expected never to reach the
        // server and so never uses the code.
        QCoro::Task<SessionData> task = client->state.authService().registerAccount(
            QStringLiteral("Closed"), password, QStringLiteral("invite-%1").arg(invitesUsed));
        const int before = apiRequestsLogged();
        // Destroying the client here closes the app while the key derivation is still running.
        client.reset();
        // Resuming after its AppState is gone, the task must end with an error rather than
        // continue.
        QVERIFY(awaitError(std::move(task)));
        // The wait gives a late register request time to appear in the log.
        QTest::qWait(100);
        QCOMPARE(apiRequestsLogged(), before);
    }

    // Sign-in explains unusable account data in the user's language and keeps nothing.
    void unusableAccountDataFailsInChinese_data()
    {
        // Each row gives the salt and wrapped key stored for the account, and the exact error text
        // the sign-in must show.
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<QString>("encPriv");
        QTest::addColumn<QString>("message");
        const QString damaged = QStringLiteral("账号数据损坏，无法登录");
        QTest::newRow("wrapped key does not open")
            << crypto::randomBytes(16) << QString::fromLatin1(crypto::randomBytes(60).toBase64()) << damaged;
        QTest::newRow("wrapped key not Base64")
            << crypto::randomBytes(16) << QStringLiteral("***") << damaged;
        // A 4-byte salt is below argon2MinSaltSize, so registerAsAnotherClient cannot compute a
        // real hash for it.
        QTest::newRow("salt shorter than libargon2 takes")
            << crypto::randomBytes(4) << QString::fromLatin1(crypto::randomBytes(60).toBase64())
            << QStringLiteral("该账号的密码盐短于 8 字节，本客户端无法登录");
    }
    void unusableAccountDataFailsInChinese()
    {
        QFETCH(QByteArray, salt);
        QFETCH(QString, encPriv);
        QFETCH(QString, message);
        Client client(server.baseUrl());
        // The name is built before registerAsAnotherClient advances invitesUsed, so each row gets
        // a fresh account: with invitesUsed at 5 the name is odd5 and the code used is invite-5.
        const QString name = QStringLiteral("odd%1").arg(invitesUsed);
        registerAsAnotherClient(client, name, salt, encPriv);
        // awaitError yields the failure's message, and it is compared word for word.
        QCOMPARE(awaitError(client.state.authService().login(name, password)), message);
        // Neither a token nor a stored session may be left behind after the failure.
        QVERIFY(!client.state.api().token());
        QVERIFY(!await(SessionStore(StorageLocation{client.dir.path(), false}).load()));
    }

    // Only a faulty server can send a salt that is not Base64.
    void saltNotBase64FailsInChinese()
    {
        // The fake server answers every request with this body; its data field is what the client
        // reads as the salt.
        FakeHttpServer fake;
        fake.answer.body = R"({"code":0,"message":null,"data":"not Base64!"})";
        Client client(fake.url());
        QCOMPARE(awaitError(client.state.authService().login(QStringLiteral("kim"), password)),
                 QStringLiteral("账号数据损坏，无法登录"));
        // Only one request arrives, so the client stops after the salt reply and never sends a
        // login.
        QCOMPARE(fake.received.size(), 1);
    }

    // Two requests rejected together end in one sign-out that says why.
    void rejectedTokenSignsOutOnce()
    {
        QTemporaryDir folder;
        // This stores a session whose token the server never issued, so every authenticated
        // request is answered with HTTP 401.
        await(SessionStore(StorageLocation{folder.path(), false})
                  .save(SessionData{QStringLiteral("forgotten-token"), 4242, QStringLiteral("ghost"),
                                    KeyPairData{QByteArray(32, 'p'), QByteArray(32, 'q')}}));
        Client client(server.baseUrl(), folder.path());
        // The restore only reads the folder, so it succeeds even though the token is not valid.
        QVERIFY(await(client.state.restoreSession()));
        QSignalSpy changed(&client.state, &AppState::changed);
        QSignalSpy expired(&client.state, &AppState::sessionExpiredChanged);

        // Both requests are started before either is awaited, so both 401 replies arrive while the
        // session is still active.
        QCoro::Task<nlohmann::json> first = client.state.getDevices();
        QCoro::Task<nlohmann::json> second = client.state.getDevices();
        QCOMPARE(awaitError(std::move(first)), QStringLiteral("bad response (HTTP 401)"));
        QCOMPARE(awaitError(std::move(second)), QStringLiteral("bad response (HTTP 401)"));

        // The sign-out happens after the replies, so the test polls for it.
        QTRY_VERIFY(!client.state.signedIn());
        // The extra wait lets a second sign-out land, if there were one, before the signals are
        // counted.
        QTest::qWait(100);
        QVERIFY(client.state.sessionExpired());
        // Exactly one change and one expiry signal are expected for the two rejections.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(expired.count(), 1);
        // After the sign-out no reconnect of the realtime link may still be scheduled.
        QVERIFY(!client.state.realtime().pendingReconnect());
        QVERIFY(!await(SessionStore(StorageLocation{folder.path(), false}).load()));
    }

    void deleteAccount()
    {
        Client client(server.baseUrl());
        signUp(client, QStringLiteral("dora"));
        await(client.state.deleteAccount());
        QVERIFY(!client.state.signedIn());
        // Deleting the account signs out without marking the session as expired.
        QVERIFY(!client.state.sessionExpired());
        // The account is gone on the server, so the same name and password no longer sign in.
        QVERIFY(awaitError(client.state.authService().login(QStringLiteral("dora"), password)));
    }

    void deleteAccountFailureKeepsTheSession()
    {
        // Listening and then closing yields a local port on which nothing answers, so the delete
        // request fails to connect.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        Client client(nowhere);
        // The session is made up and never checked by a server; only the delete request uses it.
        client.state.onAuthenticated(SessionData{QStringLiteral("t"), 1, QStringLiteral("u"), {}});
        // A failed delete must leave the user signed in.
        QVERIFY(awaitError(client.state.deleteAccount()));
        QVERIFY(client.state.signedIn());
    }

    void updateProfileRewritesStoredUserName()
    {
        Client client(server.baseUrl());
        const SessionData session = signUp(client, QStringLiteral("eve"));
        // The spy starts after signUp, so it counts only the update's signals.
        QSignalSpy changed(&client.state, &AppState::changed);
        await(client.state.updateProfile(QStringLiteral("Evie"), QStringLiteral("eve2")));
        // The nickname and the user name change together but announce once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(client.state.profile().nickname(), QStringLiteral("Evie"));
        QCOMPARE(client.state.session()->username, QStringLiteral("eve2"));
        // The stored session is rewritten with the new user name while keeping the token.
        const auto stored = await(SessionStore(StorageLocation{client.dir.path(), false}).load());
        QVERIFY(stored);
        QCOMPARE(stored->username, QStringLiteral("eve2"));
        QCOMPARE(stored->token, session.token);

        // Only the nickname: the user name stays.
        await(client.state.updateProfile(QStringLiteral("E")));
        QCOMPARE(client.state.session()->username, QStringLiteral("eve2"));
        QCOMPARE(client.state.profile().nickname(), QStringLiteral("E"));
    }

    void profileAndAvatars()
    {
        Client client(server.baseUrl());
        const SessionData session = signUp(client, QStringLiteral("ida"));
        // The 8-byte PNG file signature followed by 64 filler bytes.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x');
        QSignalSpy changed(&client.state, &AppState::changed);

        // No avatar yet: an empty body stores nothing and announces nothing.
        await(client.state.fetchAvatar(session.userId));
        // With no avatar on the server, nothing is cached for the user.
        QVERIFY(!client.state.avatarOf(session.userId));
        QCOMPARE(changed.count(), 0);

        await(client.state.uploadAvatar(png, QStringLiteral("me.png")));
        QVERIFY(client.state.profile().avatar());
        QCOMPARE(client.state.avatarOf(session.userId), png);
        QCOMPARE(changed.count(), 2); // the new reference, then the downloaded image

        // A later run reads the profile and downloads the own avatar again.
        Client restarted(server.baseUrl(), client.dir.path());
        // This restores from the stored session and then loads the profile from the server, since
        // the avatar reference lives there.
        QVERIFY(await(restarted.state.restoreSession()));
        await(restarted.state.loadProfile());
        QVERIFY(restarted.state.profile().avatar());
        QCOMPARE(restarted.state.avatarOf(session.userId), png);
    }

    // What a profile request does once it returns is for the account signed in by
    // then: another one may have signed in while it was under way.
    void profileRequestsServeTheAccountSignedInMeanwhile_data()
    {
        QTest::addColumn<QString>("operation");
        // Each row names the profile request left pending while the second account signs in.
        QTest::newRow("load") << "load";
        QTest::newRow("upload avatar") << "upload";
        QTest::newRow("update") << "update";
    }
    void profileRequestsServeTheAccountSignedInMeanwhile()
    {
        QFETCH(QString, operation);
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8);
        // Both avatars carry the PNG signature, with different tails so the two can be told apart.
        const QByteArray firstAvatar = png + "first", secondAvatar = png + "second";
        Client first(server.baseUrl());
        Client second(server.baseUrl());
        // Names are formatted before signUp advances invitesUsed: with invitesUsed at 10 the
        // accounts are p10 (invite-10) and q11 (invite-11), fresh for each row.
        const SessionData firstSession = signUp(first, QStringLiteral("p%1").arg(invitesUsed));
        const SessionData secondSession = signUp(second, QStringLiteral("q%1").arg(invitesUsed));
        await(first.state.uploadAvatar(firstAvatar, QStringLiteral("a.png")));
        await(second.state.uploadAvatar(secondAvatar, QStringLiteral("b.png")));
        // This confirms the first avatar was cached before the switch, so a leak onto the second
        // account would be visible.
        QCOMPARE(first.state.avatarOf(firstSession.userId), firstAvatar);

        // The request leaves with the first account's token; the second signs in before it returns.
        QCoro::Task<> pending = operation == "load" ? ignoringResult(first.state.loadProfile())
                                : operation == "upload"
                                    ? first.state.uploadAvatar(png + "new", "n.png")
                                    : first.state.updateProfile("N", "renamed" + operation);
        first.state.api().setToken(secondSession.token); // as sign-in does
        // The second account signs in on the first client while the request is still under way.
        first.state.onAuthenticated(secondSession);
        // The pending request finishes only now, after the switch.
        await(std::move(pending));

        // The reply must not undo the switch: the session still belongs to the second account.
        QCOMPARE(first.state.session()->username, secondSession.username);
        // The reply came back for an account no longer signed in: nothing of it lands on the second.
        const std::optional<QByteArray> shown = first.state.avatarOf(secondSession.userId);
        // Nothing is cached for the second account, or only its own avatar.
        QVERIFY(!shown || *shown == secondAvatar);
    }

    // Each connected installation of the account is a device; the asking one is left out.
    void devicesAndInviteCodes()
    {
        Client laptop(server.baseUrl());
        Client desktop(server.baseUrl());
        // Both clients sign into the same account, the laptop by registering and the desktop by
        // logging in.
        signUp(laptop, QStringLiteral("jon"));
        desktop.state.onAuthenticated(
            await(desktop.state.authService().login(QStringLiteral("jon"), password)));
        nlohmann::json devices;
        // The desktop's connection may not be listed yet, so the request is repeated until exactly
        // one device is reported.
        QTRY_VERIFY((devices = await(laptop.state.getDevices())).size() == 1);
        // That single device is the desktop, so the asking laptop is left out.
        QCOMPARE(devices[0]["deviceId"].get<std::string>(), desktop.state.deviceId()->toStdString());
        QCOMPARE(devices[0]["deviceName"].get<std::string>(), desktop.state.deviceName()->toStdString());
        QCOMPARE(devices[0]["platform"].get<std::string>(), platform::platformId().toStdString());

        const QStringList codes = await(laptop.state.claimInviteCode());
        QVERIFY(!codes.isEmpty());
        QVERIFY(!codes.first().isEmpty());
        // A code still wrapped in JSON quotes would start with a quote mark.
        QVERIFY(!codes.first().startsWith(u'"'));
    }

    // Closing the app while the lists load: the refresh ends instead of waiting for good.
    void closingDuringARefreshEndsIt()
    {
        auto client = std::make_unique<Client>(server.baseUrl());
        signUp(*client, QStringLiteral("Hasty"));
        QCoro::Task<> refresh = client->state.refresh();
        // The refresh must still be waiting on the server when the client goes away.
        QVERIFY(!refresh.isReady());
        client.reset();
        // The task is ready right after the reset, with no event loop turn in between.
        QVERIFY(refresh.isReady());
    }

    void eventsAndPresenceBetweenTwoClients()
    {
        Client fay(server.baseUrl());
        Client gus(server.baseUrl());
        const SessionData faySession = signUp(fay, QStringLiteral("fay"));
        const SessionData gusSession = signUp(gus, QStringLiteral("gus"));
        nlohmann::ordered_json request = nlohmann::ordered_json::object();
        request["username"] = "fay";
        // Gus sends Fay a friend request through the raw API.
        await(postJson(&gus.state.api(), QStringLiteral("/api/friends"), request));

        QList<QPair<qint64, bool>> presence;
        // The handler records every presence change Gus's realtime link reports, in order.
        connect(&gus.state.realtime(), &RealtimeLink::presenceChanged, this,
                [&presence](qint64 userId, bool online) {
                    presence.append({userId, online});
                });
        QSignalSpy gusChats(&gus.state, &AppState::chatEvents);
        QSignalSpy fayChats(&fay.state, &AppState::chatEvents);

        await(fay.state.logout());
        // Gus must hear that Fay went offline after her logout.
        QTRY_VERIFY(presence.contains(qMakePair(faySession.userId, false)));
        // Only what follows the sign-out: Gus's first presence batch may already say "online".
        presence.clear();
        // Fay signs in again, which opens a new connection for her.
        fay.state.onAuthenticated(await(fay.state.authService().login(QStringLiteral("fay"), password)));
        QTRY_VERIFY(presence.contains(qMakePair(faySession.userId, true)));

        request = nlohmann::ordered_json::object();
        request["receiverId"] = gusSession.userId;
        request["type"] = "text";
        request["content"] = "AAAA";
        await(postJson(&fay.state.api(), QStringLiteral("/api/messages"), request));
        // The chatEvents signal carries the peer's id as its only argument, so the receiver hears
        // of Fay.
        QTRY_VERIFY(gusChats.contains(QVariantList{faySession.userId}));
        // The sender's own connection hears of it too, about the receiver.
        QTRY_VERIFY(fayChats.contains(QVariantList{gusSession.userId}));
    }

    // Last: it takes the server away for a while.
    void reconnectsAfterServerRestart()
    {
        // Apart from initTestCase, this is the only test function that stops the server, which is
        // why it is the last one declared.
        Client client(server.baseUrl());
        signUp(client, QStringLiteral("hal"));
        const RealtimeLink &link = client.state.realtime();
        server.stop();
        // The test waits until the link has retried at least twice against the stopped server.
        QTRY_VERIFY(link.reconnectAttempts() >= 2);
        // The server restarts so the link can connect again.
        QVERIFY2(server.restart(), qPrintable(server.error()));
        // The server greets every connection with a presence batch, which resets the delays.
        QTRY_VERIFY(link.reconnectAttempts() == 0 && !link.pendingReconnect());
        // Losing the server for a while must not sign the user out.
        QVERIFY(client.state.signedIn());
    }
};

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestAuthFlow)
#include "test_auth_flow.moc"
