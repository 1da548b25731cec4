// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "screens/chat/chat_view_state.h"
#include "screens/home/conversation_list_model.h"
#include "server_process.h"
#include "services/account_folder.h"
#include "services/draft_store.h"
#include "signed_in_client.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// The application over one profile folder, as one run of it: a new one is a restart.
struct AppRun {
    // Each AppRun uses realtime = false, so only the requests the test makes reach the server.
    AppState state;

    AppRun(const QString &profile, const QUrl &server)
        : state(StorageLocation{profile, false}, AppStateOptions{.serverBaseUrl = server, .realtime = false})
    {
        // Settings are loaded before the run is used, as at every start.
        await(state.loadSettings());
    }
};

// The open chat with `peer`, as a view shows it.
std::unique_ptr<ChatViewState> openChat(AppState &state, const SignedInClient &peer)
{
    // The view is set up in the order a screen would use: app state, then peer, then key, then
    // open.
    auto view = std::make_unique<ChatViewState>();
    view->setAppState(&state);
    // The peer id is passed as a double, which is the type setPeerId takes.
    view->setPeerId(double(peer.id()));
    view->setPeerPublicKey(peer.publicKey());
    view->open();
    return view;
}

// Whether any file under `folder` holds `bytes` as they are.
bool anyFileHolds(const QString &folder, const QByteArray &bytes)
{
    // This walks every file under the folder, hidden ones included, through all subfolders.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is skipped rather than counted as holding the bytes.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            return true;
    }
    return false;
}

} // namespace

class ChatDraftsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerProcess> _server;
    // These are three accounts on the shared server, used as chat peers.
    std::unique_ptr<SignedInClient> _alice, _bob, _carol;

private slots:
    void initTestCase()
    {
        // Three invite codes, one for each account registered below.
        _server = std::make_unique<ServerProcess>(QStringList{"I1", "I2", "I3"});
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        // Each tuple pairs a client slot with its name and invite code, so all three are created
        // and registered the same way.
        for (auto [client, name, invite] :
             {std::tuple{&_alice, "alice", "I1"}, {&_bob, "bob", "I2"}, {&_carol, "carol", "I3"}}) {
            *client = std::make_unique<SignedInClient>(_server->baseUrl());
            (*client)->registerAccount(QString::fromLatin1(name), QString::fromLatin1(invite));
        }
        // Alice befriends both, so each has a conversation row in her list.
        await(_alice->messaging().addFriend("bob"));
        await(_alice->messaging().addFriend("carol"));
    }

    void draftsOutliveTheViewAndTheRunButNotSendingOrSigningOut()
    {
        // This profile folder outlives both runs below, as a real installation's would.
        QTemporaryDir profile;
        const StorageLocation location{profile.path(), false};
        // This is the file the drafts are expected to live in inside alice's account folder.
        const QString draftsFile =
            QDir(accountFolder(location, _alice->id())).filePath(QStringLiteral("drafts"));
        // What the profile holds for alice, as the next start reads it.
        const auto stored = [&location, this] {
            // The texts are sorted so the comparison does not depend on how the store orders its
            // entries.
            QStringList texts = await(DraftStore(location, _alice->id()).load()).values();
            texts.sort();
            return texts;
        };
        // The Chinese text and the marker words let the file scan below look for the draft's exact
        // bytes.
        const QString toBob = QStringLiteral("Draft for bob: 明天见 secret-words");
        const QString toCarol = QStringLiteral("carol, remember the keys");
        {
            // The run ends at the closing brace, as the app closing.
            AppRun run(profile.path(), _server->baseUrl());
            run.state.onAuthenticated(
                await(run.state.authService().login("alice", testPassword), std::chrono::seconds(60)));
            auto bob = openChat(run.state, *_bob);
            bob->composer()->setText(toBob);
            // The view is destroyed right after typing; the draft must outlive it.
            bob.reset();
            auto carol = openChat(run.state, *_carol);
            // Drafts are kept per peer, so carol's chat starts empty.
            QCOMPARE(carol->composer()->text(), QString());
            carol->composer()->setText(toCarol);
            carol.reset();
            QCOMPARE(openChat(run.state, *_bob)->composer()->text(), toBob);

            // The conversation's row shows the draft's beginning in place of the preview.
            await(run.state.refresh());
            ConversationListModel rows;
            rows.setSource(&run.state);
            QStringList previews;
            for (int row = 0; row < rows.rowCount(); ++row)
                previews << rows.index(row).data(ConversationListModel::PreviewRole).toString();
            previews.sort();
            // Each row shows the draft marker followed by the draft text.
            QCOMPARE(previews, QStringList({QStringLiteral("[草稿]Draft for bob: 明天见 secret-words"),
                                            QStringLiteral("[草稿]carol, remember the keys")}));
            // The store writes in the background, so the test polls until both texts are on disk.
            QTRY_COMPARE(stored(), QStringList({toBob, toCarol}));
        }
        // The drafts file exists, yet no file holds the words as plain bytes.
        QVERIFY(QFile::exists(draftsFile));
        for (const QByteArray &words : {toBob.toUtf8(), QByteArray("secret-words"), QByteArray("remember")})
            QVERIFY2(!anyFileHolds(profile.path(), words), words.constData());

        AppRun again(profile.path(), _server->baseUrl());
        // The next start signs in from the stored session.
        QVERIFY(await(again.state.restoreSession()));
        auto bob = openChat(again.state, *_bob);
        // The draft is read back asynchronously, so the text is polled for.
        QTRY_COMPARE(bob->composer()->text(), toBob);
        QTRY_COMPARE(openChat(again.state, *_carol)->composer()->text(), toCarol);

        // Sent: gone, here and for the next start.
        bob->composer()->submit();
        QCOMPARE(bob->composer()->text(), QString());
        // Drafts are keyed by the peer's id written in decimal.
        QCOMPARE(again.state.drafts().text(QString::number(_bob->id())), QString());
        QTRY_COMPARE(stored(), QStringList{toCarol});
        // Bob's history with alice holds the one message the submitted draft became.
        QTRY_COMPARE(await(_bob->messaging().getHistory(_alice->id(), std::nullopt, std::nullopt)).size(), 1);

        // Signed out: nothing of them is left, not even sealed.
        await(again.state.logout());
        // Logout empties the drafts in memory, deletes the file and leaves nothing for the next
        // start.
        QCOMPARE(again.state.drafts().text(QString::number(_carol->id())), QString());
        QVERIFY(!QFile::exists(draftsFile));
        QCOMPARE(stored(), QStringList());
    }
};

// QTEST_MAIN provides the application object the views need.
QTEST_MAIN(ChatDraftsTest)
#include "tst_chat_drafts.moc"
