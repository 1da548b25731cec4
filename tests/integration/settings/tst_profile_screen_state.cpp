// SPDX-License-Identifier: GPL-3.0-or-later
// The profile page's state against the real server: the nickname taken from the
// loaded profile, what a save sends, failures, and uploading a picture.

#include "coro_test.h"
#include "screens/account/self_face.h"
#include "screens/profile/profile_screen_state.h"
#include "server_process.h"
#include "signed_in_client.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// The account as a fresh sign-in on another computer reads it.
struct Stored {
    // The name the fresh session holds after signing in, so a rename shows up here as the new
    // name.
    QString username;
    // Empty when the loaded profile has no nickname, because value_or turns a missing one into an
    // empty string.
    QString nickname;
};

// Signs in a second client of its own, awaits its profile load and returns what it read. Nothing
// cached in Ann's running state is used. The reader is destroyed on return.
Stored storedProfile(const QUrl &server, const QString &username)
{
    SignedInClient reader(server);
    reader.login(username);
    // await blocks until the load has finished, so profile() below holds what the server sent.
    await(reader.state.loadProfile());
    return {reader.session.username, reader.state.profile().nickname().value_or(QString())};
}

} // namespace

// One server with two invite codes; Ann and Ben are registered once and shared by every case.
// QtTest runs the slots in declaration order, so a case that renames Ann must leave her as "ann"
// again for the cases after it.
class ProfileScreenStateTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("i-ann"), QStringLiteral("i-ben")}};
    // Ben exists only so that the taken-name case has a user name to collide with.
    std::unique_ptr<SignedInClient> _ann, _ben;

    // Counts profile PUTs in the server log. Cases compare the count before and after to tell
    // whether a save reached the server.
    int _saves() const { return int(_server.log().count("PUT /api/users/me")); }

    // A page opened by Ann: its profile read, as after the first frame.
    std::unique_ptr<ProfileScreenState> _openPage()
    {
        auto page = std::make_unique<ProfileScreenState>();
        page->setAppState(&_ann->state);
        page->loadProfile();
        // canSave() turns true once the profile has been read, as
        // nicknameArrivesBeforeASaveCanSendIt shows. A timeout only warns, and the case then fails
        // on its own checks.
        if (!QTest::qWaitFor([&] { return page->canSave(); }))
            qWarning("the profile never loaded");
        return page;
    }

    bool _save(ProfileScreenState &page)
    {
        page.save();
        // saving() is checked right after save(), so a save that was refused counts as a failure
        // rather than as one that finished. Returns false if the save does not end within 20 s.
        return page.saving() && QTest::qWaitFor([&] { return !page.saving(); }, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        _ann = std::make_unique<SignedInClient>(_server.baseUrl());
        _ann->registerAccount(QStringLiteral("ann"), QStringLiteral("i-ann"));
        _ben = std::make_unique<SignedInClient>(_server.baseUrl());
        _ben->registerAccount(QStringLiteral("ben"), QStringLiteral("i-ben"));
        // Set on another computer: this run has not read it yet.
        SignedInClient elsewhere(_server.baseUrl());
        elsewhere.login(QStringLiteral("ann"));
        // "Annie" is written through another client, so _ann's state has not read it and each page
        // must fetch it from the server.
        await(elsewhere.state.updateProfile(QStringLiteral("Annie")));
    }

    void nicknameArrivesBeforeASaveCanSendIt()
    {
        ProfileScreenState page;
        page.setAppState(&_ann->state);
        // Before loadProfile the nickname is empty but the user name is already known, since it
        // comes from the session rather than from the profile.
        QCOMPARE(page.nickname(), QString());
        QCOMPARE(page.username(), QStringLiteral("ann"));
        QVERIFY(!page.canSave());
        const int saves = _saves();
        page.save();
        // With canSave() false, save() sends no PUT.
        QCOMPARE(_saves(), saves);

        page.loadProfile();
        QTRY_VERIFY(page.canSave());
        QCOMPARE(page.nickname(), QStringLiteral("Annie"));
    }

    void typedNicknameIsKeptWhenTheProfileArrives()
    {
        ProfileScreenState page;
        page.setAppState(&_ann->state);
        // Editing before any load already turns saving on.
        page.editNickname(QStringLiteral("A"));
        // Typing is enough to save what the user sees.
        QVERIFY(page.canSave());
        // canSave() is already true here, so the end of the load is detected through stateChanged
        // instead.
        QSignalSpy loaded(&page, &ProfileScreenState::stateChanged);
        page.loadProfile();
        QTRY_VERIFY(!loaded.isEmpty());
        // The typed "A" wins over the server's "Annie" that arrives later.
        QCOMPARE(page.nickname(), QStringLiteral("A"));
    }

    // A profile that could not be read leaves "保存" off: the empty field is not the nickname.
    void failedLoadKeepsSavingOff()
    {
        // A separate client, so its state has no profile cached by earlier cases.
        SignedInClient fresh(_server.baseUrl());
        fresh.login(QStringLiteral("ann"));
        ProfileScreenState page;
        page.setAppState(&fresh.state);
        QCOMPARE(page.nickname(), QString());
        _server.stop();
        page.loadProfile();
        // Asked after the page's load, so answered after it.
        QVERIFY(!await(fresh.state.loadProfile()));
        QVERIFY2(_server.restart(), qPrintable(_server.error()));
        QVERIFY(!page.canSave());
        page.save();
        // The refused save never turns saving on.
        QVERIFY(!page.saving());

        // Read once the server answers again.
        page.loadProfile();
        QTRY_VERIFY(page.canSave());
        QCOMPARE(page.nickname(), QStringLiteral("Annie"));
    }

    // After a sign-out nothing of the account's profile is shown for the next one, not
    // even what a reply that was still on its way brings.
    void signOutForgetsTheProfile()
    {
        SignedInClient client(_server.baseUrl());
        client.login(QStringLiteral("ann"));
        QVERIFY(await(client.state.loadProfile()));
        QCOMPARE(client.state.profile().nickname().value_or(QString()), QStringLiteral("Annie"));

        // Pausing holds the server's replies, so the next load is still in flight when the
        // sign-out happens.
        _server.pause(true);
        QCoro::Task<bool> late = client.state.loadProfile();
        await(client.state.logout());
        _server.pause(false);
        // The late reply makes the load return false and fills in no nickname.
        QVERIFY(!await(std::move(late)));
        QVERIFY(!client.state.profile().nickname());

        // The same client signs in as Ben, who has no nickname.
        client.login(QStringLiteral("ben"));
        SelfFace drawerFace;
        drawerFace.setAppState(&client.state);
        QCOMPARE(drawerFace.name(), QStringLiteral("ben"));
        ProfileScreenState page;
        page.setAppState(&client.state);
        QCOMPARE(page.nickname(), QString());
        page.loadProfile();
        QTRY_VERIFY(page.canSave());
        // Ben's loaded profile leaves the nickname empty. The drawer still shows "ben", so nothing
        // of Annie reaches the next account.
        QCOMPARE(page.nickname(), QString());
        QCOMPARE(drawerFace.name(), QStringLiteral("ben"));
    }

    // The rows run in order on Ann's one account. "user name trimmed" renames her to ann2,
    // "nickname cleared" keeps ann2, and "renamed back" restores "ann" for the cases after this
    // one.
    void whatASaveSends_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("storedNickname");
        QTest::addColumn<QString>("storedUsername");
        QTest::newRow("unchanged") << "Annie"
                                   << "ann"
                                   << "Annie"
                                   << "ann";
        // A blank user name is not sent, so the stored name stays "ann".
        QTest::newRow("empty user name is not sent") << "Annie"
                                                     << "   "
                                                     << "Annie"
                                                     << "ann";
        // The nickname keeps its leading and trailing spaces, while a user name is trimmed (next
        // row).
        QTest::newRow("nickname with its spaces") << "  Ann 安  "
                                                  << "ann"
                                                  << "  Ann 安  "
                                                  << "ann";
        QTest::newRow("user name trimmed") << "Annie"
                                           << "  ann2 "
                                           << "Annie"
                                           << "ann2";
        QTest::newRow("nickname cleared") << ""
                                          << "ann2"
                                          << ""
                                          << "ann2";
        QTest::newRow("renamed back") << "Annie"
                                      << "ann"
                                      << "Annie"
                                      << "ann";
    }
    void whatASaveSends()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, username);
        QFETCH(QString, storedNickname);
        QFETCH(QString, storedUsername);
        // Each row opens a fresh page, so it starts from what the previous row stored, for example
        // ann2 after the fourth row.
        auto page = _openPage();
        page->editNickname(nickname);
        page->editUsername(username);
        QSignalSpy toasts(page.get(), &ProfileScreenState::toast);
        QSignalSpy saved(page.get(), &ProfileScreenState::saved);
        const int saves = _saves();
        QVERIFY(_save(*page));
        // One save sends exactly one PUT.
        QCOMPARE(_saves(), saves + 1);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("资料已保存"));
        QCOMPARE(saved.size(), 1);
        // The running session takes on the new name, for example ann2 in the "user name trimmed"
        // row.
        QCOMPARE(_ann->state.session()->username, storedUsername);
        // A fresh sign-in under storedUsername throws if the rename did not happen on the server.
        const Stored stored = storedProfile(_server.baseUrl(), storedUsername);
        QCOMPARE(stored.nickname, storedNickname);
        QCOMPARE(stored.username, storedUsername);
    }

    void takenUserNameKeepsThePageAsTyped()
    {
        auto page = _openPage();
        page->editNickname(QStringLiteral("New nick"));
        // The case expects "BEN" to be refused as taken, even though it differs from Ben's name
        // only in letter case.
        page->editUsername(QStringLiteral("BEN"));
        QSignalSpy toasts(page.get(), &ProfileScreenState::toast);
        QSignalSpy saved(page.get(), &ProfileScreenState::saved);
        QVERIFY(_save(*page));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("用户名已被占用"));
        // No saved signal fires. The page keeps both typed fields, the session keeps "ann", and
        // saving stays on so the user can try again.
        QVERIFY(saved.isEmpty());
        QCOMPARE(page->nickname(), QStringLiteral("New nick"));
        QCOMPARE(page->username(), QStringLiteral("BEN"));
        QCOMPARE(_ann->state.session()->username, QStringLiteral("ann"));
        QVERIFY(page->canSave());
    }

    void uploadingAPicture()
    {
        QTemporaryDir folder;
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        const QString path = folder.filePath(QStringLiteral("me.png"));
        QVERIFY(image.save(path));

        auto page = _openPage();
        QSignalSpy toasts(page.get(), &ProfileScreenState::toast);
        page->pickAvatar(QUrl::fromLocalFile(path));
        // Uploading turns on at once when the pick is made.
        QVERIFY(page->uploading());
        // A second pick while one runs does nothing; saving still works.
        page->pickAvatar(QUrl::fromLocalFile(path));
        QVERIFY(_save(*page));
        QTRY_VERIFY(!page->uploading());
        // Exactly one POST, so the second pick was ignored.
        QCOMPARE(int(_server.log().count("POST /api/users/me/avatar")), 1);
        QVERIFY(toasts.contains(QVariantList{QStringLiteral("头像已更新")}));
        QVERIFY(toasts.contains(QVariantList{QStringLiteral("资料已保存")}));
        // The uploaded picture is cached in Ann's state under her own id. Its decoded size matches
        // the 12×12 source.
        const std::optional<QByteArray> own = _ann->state.avatarOf(_ann->id());
        QVERIFY(own);
        QCOMPARE(QImage::fromData(*own).size(), QSize(12, 12));

        // A cancelled dialog does nothing; a file that cannot be read is told.
        page->pickAvatar(QUrl());
        QVERIFY(!page->uploading());
        toasts.clear();
        page->pickAvatar(QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.png"))));
        // QTRY because the toast may come after the pick returns.
        QTRY_COMPARE(toasts.size(), 1);
        QVERIFY(toasts.first().first().toString().startsWith(QStringLiteral("无法读取图片")));
        QVERIFY(!page->uploading());
    }

    void saveOutlivesTheClosedPage()
    {
        auto page = _openPage();
        page->editNickname(QStringLiteral("Left early"));
        page->save();
        // The page is destroyed right after save(), yet the nickname still reaches Ann's state.
        page.reset();
        QTRY_COMPARE(_ann->state.profile().nickname().value_or(QString()), QStringLiteral("Left early"));
    }
};

QTEST_GUILESS_MAIN(ProfileScreenStateTest)
#include "tst_profile_screen_state.moc"
