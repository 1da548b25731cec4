// SPDX-License-Identifier: GPL-3.0-or-later
// The account drawer's states against the real server: the header lines and the
// own face, claiming invite codes, signing out, and the friend list with removal.

#include "coro_test.h"
#include "screens/account/account_drawer_state.h"
#include "screens/account/friend_list_state.h"
#include "screens/account/self_face.h"
#include "screens/home/home_screen_state.h"
#include "server_process.h"
#include "signed_in_client.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// Reads DisplayNameRole row by row, so a comparison against this list checks both the names and
// their order. An empty model gives an empty list.
QStringList friendNames(const FriendListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row).data(FriendListModel::DisplayNameRole).toString();
    return names;
}

// Encodes an 8×8 image as PNG bytes in memory. ownFace compares the uploaded picture's size with
// QSize(8, 8), so the two must change together.
QByteArray picture()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// All slots share one server and the four accounts made in initTestCase. QtTest runs the slots in
// declaration order, so later ones see earlier changes. For example, ownFace gives Ann a nickname,
// and removingAFriend leaves Dan with no friends.
class AccountDrawerStateTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("i-ann"), QStringLiteral("i-ben"), QStringLiteral("i-cleo"),
                           QStringLiteral("i-dan"), QStringLiteral("i-eve")}};
    // Made once in initTestCase. Eve is made inside the invite-code test, so she starts with a
    // fresh account there.
    std::unique_ptr<SignedInClient> _ann, _ben, _cleo, _dan;

    // Registers `name` with `invite` through a new client at the server's base URL and hands that
    // client over. The caller decides whether to keep it.
    std::unique_ptr<SignedInClient> _account(const QString &name, const QString &invite)
    {
        auto client = std::make_unique<SignedInClient>(_server.baseUrl());
        client->registerAccount(name, invite);
        return client;
    }

private slots:
    // The server must be running before any account is registered. QVERIFY2 ends the run with the
    // server's own error text.
    void initTestCase()
    {
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        _ann = _account(QStringLiteral("ann"), QStringLiteral("i-ann"));
        _ben = _account(QStringLiteral("ben"), QStringLiteral("i-ben"));
        _cleo = _account(QStringLiteral("cleo"), QStringLiteral("i-cleo"));
        _dan = _account(QStringLiteral("dan"), QStringLiteral("i-dan"));
        // A blank nickname: Ben is shown by his user name.
        await(_ben->state.updateProfile(QStringLiteral("   ")));
        // A nickname with accented and CJK characters checks that display names pass through
        // unchanged to the friend rows and the confirmation text.
        await(_cleo->state.updateProfile(QStringLiteral("Cléo 小克")));
        // Ben and Cleo become Dan's friends. friendRowsAndConfirmation and removingAFriend depend
        // on this.
        for (const char *name : {"ben", "cleo"})
            await(_dan->messaging().addFriend(QString::fromLatin1(name)));
        // Refreshes Dan's state so that it already holds the friend list when FriendListState
        // reads it.
        await(_dan->state.refresh());
    }

    // The user name is available right after setAppState. The device line follows later changes on
    // the app state, and each change emits `changed`.
    void headerLines()
    {
        AccountDrawerState drawer;
        drawer.setAppState(&_ann->state);
        QCOMPARE(drawer.username(), QStringLiteral("ann"));
        QSignalSpy changed(&drawer, &AccountDrawerState::changed);
        await(_ann->state.setDeviceName(QStringLiteral("Work laptop")));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(drawer.deviceLine(), QStringLiteral("Work laptop"));
        // With no device name, the drawer falls back to its fixed placeholder line.
        await(_ann->state.setDeviceName(std::nullopt));
        QCOMPARE(drawer.deviceLine(), QStringLiteral("未设置本机名称"));
    }

    // Runs while Ann has no nickname yet, so the face falls back to her user name.
    void ownFace()
    {
        SelfFace face;
        face.setAppState(&_ann->state);
        // No nickname known yet: the user name's initial, no picture.
        QCOMPARE(face.name(), QStringLiteral("ann"));
        QVERIFY(!face.hasPicture());

        await(_ann->state.updateProfile(QStringLiteral("Annie")));
        QCOMPARE(face.name(), QStringLiteral("Annie"));
        QSignalSpy changed(&face, &SelfFace::changed);
        // The spy is created before the upload so that a late `changed` is counted. The picture
        // arrives asynchronously, hence QTRY_VERIFY.
        await(_ann->state.uploadAvatar(picture(), QStringLiteral("me.png")));
        QTRY_VERIFY(face.hasPicture());
        QCOMPARE(face.picture().size(), QSize(8, 8));
        QVERIFY(!changed.isEmpty());
    }

    void claimedCodesShownInOrderThenNothingOnceUsedUp()
    {
        // A fresh account, so its pool of unused codes is full. Five distinct codes are expected.
        auto eve = _account(QStringLiteral("eve"), QStringLiteral("i-eve"));
        AccountDrawerState drawer;
        drawer.setAppState(&eve->state);
        QSignalSpy claimed(&drawer, &AccountDrawerState::inviteCodesClaimed);
        QSignalSpy toasts(&drawer, &AccountDrawerState::toast);

        // `claiming` turns on synchronously. The codes arrive later through inviteCodesClaimed.
        drawer.claimInviteCode();
        QVERIFY(drawer.claiming());
        QTRY_COMPARE(claimed.size(), 1);
        const QStringList codes = claimed.first().first().toStringList();
        QCOMPARE(codes.size(), 5);
        // If the set has as many entries as the list, the five codes are all distinct.
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 5);
        // Claiming again gives the same unused codes, in the same order.
        drawer.claimInviteCode();
        QTRY_COMPARE(claimed.size(), 2);
        QCOMPARE(claimed.last().first().toStringList(), codes);

        // One guest registers with each claimed code, which uses all of them up. Only the
        // registration matters, so each guest client is dropped at once.
        for (int i = 0; i < codes.size(); ++i)
            _account(QStringLiteral("guest%1").arg(i), codes[i]);
        // Counting POST lines in the server log before and after shows that the third claim really
        // reached the server. Both the dialog signal and the toast stay silent for an empty
        // answer.
        const int posts = int(_server.log().count("POST /api/invite-codes"));
        drawer.claimInviteCode();
        QTRY_VERIFY(!drawer.claiming());
        QCOMPARE(int(_server.log().count("POST /api/invite-codes")), posts + 1);
        // An empty list: no dialog and no message.
        QCOMPARE(claimed.size(), 2);
        QVERIFY(toasts.isEmpty());
    }

    // Listening on a free port and then closing it leaves a local port where connections are
    // refused. AppState is pointed there with realtime off, so the claim fails.
    void failedClaimIsToldAndOpensNothing()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // Its own storage directory keeps this offline AppState apart from the other clients'
        // stored state.
        QTemporaryDir prefs;
        AppState offline(
            StorageLocation{prefs.path(), false},
            AppStateOptions{.serverBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                            .lan = std::nullopt,
                            .realtime = false});
        AccountDrawerState drawer;
        drawer.setAppState(&offline);
        QSignalSpy claimed(&drawer, &AccountDrawerState::inviteCodesClaimed);
        QSignalSpy toasts(&drawer, &AccountDrawerState::toast);
        drawer.claimInviteCode();
        // Exactly one toast is expected. Only its text being non-empty is checked, not its
        // wording.
        QTRY_COMPARE(toasts.size(), 1);
        QVERIFY(!toasts.first().first().toString().isEmpty());
        QVERIFY(claimed.isEmpty());
        QVERIFY(!drawer.claiming());
    }

    // The model tester checks the model's consistency while setAppState fills it. Ben's nickname
    // is blank, so his row and his confirmation use the user name "ben".
    void friendRowsAndConfirmation()
    {
        FriendListState list;
        QAbstractItemModelTester tester(list.friends(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setAppState(&_dan->state);
        QCOMPARE(friendNames(*list.friends()),
                 (QStringList{QStringLiteral("ben"), QStringLiteral("Cléo 小克")}));
        // Ids are passed as double, the number type the state classes take.
        QCOMPARE(list.confirmation(double(_ben->id())),
                 QStringLiteral("确定删除好友 ben 吗？聊天记录仍会保留。"));
        QCOMPARE(list.confirmation(double(_cleo->id())),
                 QStringLiteral("确定删除好友 Cléo 小克 吗？聊天记录仍会保留。"));
    }

    // Ben first sends Dan a message, so Dan has a conversation with Ben to select in the home
    // screen. The test then checks that removing Ben leaves that conversation selected.
    void removingAFriend()
    {
        await(_ben->messaging().sendText(_dan->id(), QStringLiteral("hi"), _dan->publicKey(), std::nullopt,
                                         std::nullopt));
        await(_dan->state.refresh());
        HomeScreenState home;
        home.setAppState(&_dan->state);
        home.setWidth(900);
        home.selectByUsername(QStringLiteral("ben"));
        QVERIFY(home.hasSelection());
        const QString openChat = home.selectionKey();

        FriendListState list;
        QAbstractItemModelTester tester(list.friends(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setAppState(&_dan->state);
        list.setOpen(true);
        QSignalSpy toasts(&list, &FriendListState::toast);
        // Baseline for the DELETE count. Three more are expected: two for Ben, where the refused
        // second attempt still reaches the server, and one for Cleo.
        const int deletions = int(_server.log().count("DELETE /api/friends/"));

        list.removeFriend(double(_ben->id()));
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("已删除好友"));
        // After a successful removal, the row goes at once and the success toast is shown.
        QCOMPARE(friendNames(*list.friends()), QStringList{QStringLiteral("Cléo 小克")});
        // The conversation open beside the list stays open.
        QVERIFY(home.hasSelection());
        QCOMPARE(home.selectionKey(), openChat);

        // No longer a friend: the server refuses, the list stays as it is.
        list.removeFriend(double(_ben->id()));
        QTRY_COMPARE(toasts.size(), 2);
        QVERIFY(toasts.last().first().toString() != QStringLiteral("已删除好友"));
        QVERIFY(!toasts.last().first().toString().isEmpty());
        QCOMPARE(friendNames(*list.friends()), QStringList{QStringLiteral("Cléo 小克")});

        // The list closed meanwhile: the friend goes, nothing is shown.
        list.setOpen(false);
        list.removeFriend(double(_cleo->id()));
        QTRY_COMPARE(list.friends()->rowCount(), 0);
        QCOMPARE(int(_server.log().count("DELETE /api/friends/")), deletions + 3);
        // With the list closed, the removal still happens on the server and in the model, but no
        // third toast appears.
        QCOMPARE(toasts.size(), 2);
    }

    // A separate client signs in as cleo, so the shared _cleo client stays signed in for any other
    // use. Logging out asks nothing and shows no toast, and the drawer's user name empties.
    void signOutWithoutConfirmation()
    {
        SignedInClient cleo(_server.baseUrl());
        cleo.login(QStringLiteral("cleo"));
        AccountDrawerState drawer;
        drawer.setAppState(&cleo.state);
        QSignalSpy toasts(&drawer, &AccountDrawerState::toast);
        drawer.logout();
        QTRY_VERIFY(!cleo.state.signedIn());
        QCOMPARE(drawer.username(), QString());
        QVERIFY(toasts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AccountDrawerStateTest)
#include "tst_account_drawer_state.moc"
