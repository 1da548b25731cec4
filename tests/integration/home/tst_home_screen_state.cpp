// SPDX-License-Identifier: GPL-3.0-or-later
// The home screen's state against the real server: the conversation rows and
// their previews, the selection and its key, and the ways to open a conversation.

#include "coro_test.h"
#include "screens/home/home_screen_state.h"
#include "server_process.h"
#include "signed_in_client.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// Scans the rows in order and returns the first whose display name equals `name`, or -1 when none
// does. With two rows of the same name the upper one wins. Only `rows` checks for -1 before using
// the result.
int rowNamed(const ConversationListModel &model, const QString &name)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row).data(ConversationListModel::DisplayNameRole).toString() == name)
            return row;
    }
    return -1;
}

// Builds a one-colour 8x8 PNG entirely in memory. The QBuffer writes into `png` and must be opened
// before `save`. The 8x8 size is what `rows` expects back from AvatarRole for a friend with a
// picture.
QByteArray picture(Qt::GlobalColor color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Collects the display names of every row whose SelectedRole is true, in row order. Tests compare
// the result with a one-name list, which proves that exactly one row is highlighted and that it is
// the right one.
QStringList selectedRows(const ConversationListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row).data(ConversationListModel::SelectedRole).toBool())
            names << model.index(row).data(ConversationListModel::DisplayNameRole).toString();
    }
    return names;
}

// Wraps a text send in a coroutine so the test can `await` it. It passes no sender or receiver
// device, unlike the laptop's note in `initTestCase`, which names both devices.
QCoro::Task<> sendText(const SignedInClient *from, const SignedInClient *to, QString text)
{
    co_await from->messaging().sendText(to->id(), std::move(text), to->publicKey(), std::nullopt,
                                        std::nullopt);
}

// Posts a file message with an empty JSON object as metadata and nothing uploaded. Only `type`
// varies, which is enough to drive the row preview for images and files.
QCoro::Task<> sendFile(const SignedInClient *from, const SignedInClient *to, QString type)
{
    co_await from->messaging().sendFileMessage(QStringLiteral("holiday.png"), QStringLiteral("{}"), to->id(),
                                               std::nullopt, std::nullopt, std::move(type));
}

// One page the compact layout was asked to push.
struct PageRequest {
    // The fields follow the argument order of `chatPageRequested` as `pageAsked` reads them.
    qint64 peerId;
    QString peerName, peerPublicKey;
    bool isOwnDevice;
    QString deviceId;
    bool refreshWhenClosed;
};

PageRequest pageAsked(const QSignalSpy &spy)
{
    const QList<QVariant> a = spy.last();
    return {qint64(a[0].toDouble()), a[1].toString(), a[2].toString(),
            a[3].toBool(),           a[4].toString(), a[5].toBool()};
}

} // namespace

// Slots run in declaration order against one server and one HomeScreenState, and each relies on
// what the earlier ones left. For example, `searchNarrowsWhatOpens` starts from Bobby selected,
// and `signedOut` must come last because it logs Alice out.
class HomeScreenStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerProcess> _server;
    // `_laptop` is a second sign-in of Alice's account; it supplies the own-device row. Frank
    // starts as no one's friend so that `addFriend` can add him.
    std::unique_ptr<SignedInClient> _alice, _laptop, _bob, _carol, _dave, _erin, _frank, _gina;
    std::unique_ptr<HomeScreenState> _home;
    // Kept alive for the whole run, so every change the list model makes in any slot is checked
    // for consistency.
    std::unique_ptr<QAbstractItemModelTester> _tester;

    std::unique_ptr<SignedInClient> _account(const QString &name)
    {
        auto client = std::make_unique<SignedInClient>(_server->baseUrl());
        // The invite code is "invite-" plus the name, matching the list the server is started with
        // in `initTestCase`.
        client->registerAccount(name, QStringLiteral("invite-") + name);
        return client;
    }
    // Dereferences the optional device id, so the client must already be signed in.
    QString _deviceOf(const SignedInClient &client) const { return *client.state.deviceId(); }
    ConversationListModel &_rows() { return *_home->conversations(); }
    // Counts the server's log lines for friend requests. The trailing space keeps longer paths
    // that continue past "friends" out of the count. `addFriend` compares the count before and
    // after to learn whether the server was asked.
    int _friendPosts() const { return int(_server->log().count("POST /api/friends ")); }

private slots:
    void initTestCase()
    {
        // One invite per account created below; `_account` derives the same codes.
        QStringList invites;
        for (const char *name : {"alice", "bob", "carol", "dave", "erin", "frank", "gina"})
            invites << QStringLiteral("invite-") + QLatin1String(name);
        _server = std::make_unique<ServerProcess>(invites);
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = _account("alice");
        _bob = _account("bob");
        _carol = _account("carol");
        _dave = _account("dave");
        _erin = _account("erin");
        _frank = _account("frank");
        _gina = _account("gina");
        // A second device of Alice. It is never connected to the real-time link, so the server
        // holds no name for it.
        _laptop = std::make_unique<SignedInClient>(_server->baseUrl());
        _laptop->login("alice");

        // Frank is left out on purpose. Gina is added here so that `addFriend` can remove her and
        // add her back with her history.
        for (const char *name : {"bob", "carol", "dave", "erin", "gina"})
            await(_alice->messaging().addFriend(QString::fromLatin1(name)));
        await(_bob->state.updateProfile(QStringLiteral("Bobby")));
        await(_bob->state.uploadAvatar(picture(Qt::red), QStringLiteral("bob.png")));
        // The own account's picture is never drawn for an own-device row.
        await(_alice->state.uploadAvatar(picture(Qt::blue), QStringLiteral("me.png")));
        // Each send gives one conversation its last message: Bob a text, Carol an image, Dave a
        // file Alice sent. Erin gets none.
        await(sendText(_bob.get(), _alice.get(), QStringLiteral("hello")));
        await(sendFile(_carol.get(), _alice.get(), QStringLiteral("image")));
        await(sendFile(_alice.get(), _dave.get(), QStringLiteral("file")));
        // A note from the laptop to Alice's other device. This creates the own-device row, which
        // is shown under the default device name.
        await(_laptop->messaging().sendText(_alice->id(), QStringLiteral("note"), _alice->publicKey(),
                                            _deviceOf(*_laptop), _deviceOf(*_alice)));
        await(sendText(_gina.get(), _alice.get(), QStringLiteral("hi")));

        // The tester watches the list from before its first row.
        _home = std::make_unique<HomeScreenState>();
        // The tester is attached before `setAppState` so that it also sees the first rows being
        // inserted.
        _tester = std::make_unique<QAbstractItemModelTester>(
            _home->conversations(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        _home->setAppState(&_alice->state);
        // `wideFrom` itself counts as wide; `wideFrom - 1` is the compact layout, as
        // `compactOpensPages` shows.
        _home->setWidth(HomeScreenState::wideFrom);
        await(_alice->state.refresh());
    }

    void previews_data()
    {
        // A type of "-" stands for a conversation with no last message.
        QTest::addColumn<QString>("type"); // "-" = none
        QTest::addColumn<QString>("preview");
        QTest::newRow("text") << "text"
                              << "文本消息";
        QTest::newRow("image") << "image"
                               << "[图片]";
        QTest::newRow("file") << "file"
                              << "[文件]";
        QTest::newRow("unknown") << "voice"
                                 << "暂无消息";
        QTest::newRow("none") << "-"
                              << "暂无消息";
    }

    void previews()
    {
        QFETCH(QString, type);
        QFETCH(QString, preview);
        // Maps "-" to nullopt, so an unknown type and an absent one are both checked to fall back
        // to the same text.
        QCOMPARE(conversationPreview(type == QLatin1String("-") ? std::nullopt : std::optional(type)),
                 preview);
    }

    void rows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<bool>("ownDevice");
        QTest::addColumn<bool>("avatar");
        // clang-format off
        QTest::newRow("friend with a nickname and a picture") << "Bobby" << "文本消息" << false << true;
        // Carol sent a picture message but has no profile picture, so her row has no avatar.
        QTest::newRow("picture") << "carol" << "[图片]" << false << false;
        QTest::newRow("file") << "dave" << "[文件]" << false << false;
        // The laptop never connected, so the server knows no name for it.
        QTest::newRow("own device") << "设备" << "文本消息" << true << false;
        QTest::newRow("friend without messages") << "erin" << "暂无消息" << false << false;
        // clang-format on
    }

    void rows()
    {
        QFETCH(QString, name);
        QFETCH(QString, preview);
        QFETCH(bool, ownDevice);
        QFETCH(bool, avatar);
        const int row = rowNamed(_rows(), name);
        QVERIFY2(row >= 0, qPrintable(name));
        const QModelIndex index = _rows().index(row);
        QCOMPARE(index.data(ConversationListModel::PreviewRole).toString(), preview);
        QCOMPARE(index.data(ConversationListModel::OwnDeviceRole).toBool(), ownDevice);
        // The row has a last-message time exactly when it has a message, which is when the preview
        // is not the empty-conversation text.
        QCOMPARE(index.data(ConversationListModel::LastMessageTimeRole).toDateTime().isValid(),
                 preview != QStringLiteral("暂无消息"));
        QCOMPARE(index.data(ConversationListModel::HasAvatarRole).toBool(), avatar);
        // Without a picture, the role yields a null image, whose size is 0x0.
        QCOMPARE(index.data(ConversationListModel::AvatarRole).value<QImage>().size(),
                 avatar ? QSize(8, 8) : QSize(0, 0));
    }

    void refreshUpdatesRowsInPlace()
    {
        QCOMPARE(_rows().rowCount(), _alice->state.conversations().size());
        // A persistent index on Carol's row. It stays valid and keeps pointing at Carol only if
        // the refresh moves rows rather than resetting the model.
        QPersistentModelIndex carol = _rows().index(rowNamed(_rows(), QStringLiteral("carol")));
        QSignalSpy resets(&_rows(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&_rows(), &QAbstractItemModel::rowsInserted);

        // Dave's new text moves his row up and changes its preview; Erin's first one moves her quiet row to
        // the top.
        await(sendText(_dave.get(), _alice.get(), QStringLiteral("back home")));
        // Erin sends last, so after the refresh her row ranks above Dave's.
        await(sendText(_erin.get(), _alice.get(), QStringLiteral("first")));
        await(_alice->state.refresh());

        // No reset and no insertion: the existing rows were reordered and updated in place.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(_rows().index(0).data().toString(), QStringLiteral("erin"));
        QCOMPARE(_rows().index(1).data().toString(), QStringLiteral("dave"));
        QCOMPARE(_rows().index(1).data(ConversationListModel::PreviewRole).toString(),
                 QStringLiteral("文本消息"));
        QVERIFY(carol.isValid());
        QCOMPARE(carol.data().toString(), QStringLiteral("carol"));
        // After the refresh the model's order matches AppState's conversation order row by row.
        for (int row = 0; row < _rows().rowCount(); ++row)
            QCOMPARE(_rows().index(row).data().toString(),
                     _alice->state.conversations().at(row).displayName());
    }

    void selectionKeyAndHighlight()
    {
        QSignalSpy keyChanges(_home.get(), &HomeScreenState::selectionKeyChanged);
        _home->activate(rowNamed(_rows(), QStringLiteral("设备")));
        const ChatSelection &own = _home->selection();
        QCOMPARE(own.key(), QStringLiteral("self_%1_%2").arg(_alice->id()).arg(_deviceOf(*_laptop)));
        QCOMPARE(own.title, QStringLiteral("设备"));
        QCOMPARE(own.publicKey, _alice->publicKey());
        QCOMPARE(own.peerId, _alice->id());
        QCOMPARE(selectedRows(_rows()), QStringList{QStringLiteral("设备")});

        _home->activate(rowNamed(_rows(), QStringLiteral("Bobby")));
        QCOMPARE(_home->selection().key(), QStringLiteral("peer_%1_").arg(_bob->id()));
        QCOMPARE(_home->selection().title, QStringLiteral("Bobby"));
        QCOMPARE(_home->selection().publicKey, _bob->publicKey());
        QCOMPARE(selectedRows(_rows()), QStringList{QStringLiteral("Bobby")});
        // Two changes, one per distinct conversation activated. The repeat activation and the
        // refresh below must not add a third.
        QCOMPARE(keyChanges.size(), 2);

        // The same conversation again, or a refresh, keeps the key and so the chat view.
        _home->activate(rowNamed(_rows(), QStringLiteral("Bobby")));
        await(_alice->state.refresh());
        QCOMPARE(keyChanges.size(), 2);
        QCOMPARE(selectedRows(_rows()), QStringList{QStringLiteral("Bobby")});
    }

    // Rows are tapped in the filtered list; the open conversation outlives the filter.
    void searchNarrowsWhatOpens()
    {
        ConversationFilterModel *shown = _home->shown();
        QAbstractItemModelTester tester(shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy keyChanges(_home.get(), &HomeScreenState::selectionKeyChanged);

        shown->setQuery(QStringLiteral("设"));
        QCOMPARE(shown->rowCount(), 1);
        // `activate` takes a row of the filtered list, not of the full list.
        _home->activate(0);
        QCOMPARE(_home->selection().title, QStringLiteral("设备"));

        shown->setQuery(QStringLiteral("BOB"));
        // A refresh while filtered still leaves exactly one matching row.
        await(_alice->state.refresh());
        QCOMPARE(shown->rowCount(), 1);
        _home->activate(0);
        QCOMPARE(_home->selection().title, QStringLiteral("Bobby"));

        shown->setQuery(QStringLiteral("gin"));
        QCOMPARE(shown->index(0, 0).data(ConversationListModel::UsernameRole).toString(),
                 QStringLiteral("gina"));
        // Row 1 lies past the end of a one-row filtered list, so the selection stays on Bobby.
        _home->activate(1); // past the end: nothing happens
        QCOMPARE(_home->selection().title, QStringLiteral("Bobby"));
        shown->setQuery(QString());
        QCOMPARE(shown->rowCount(), _rows().rowCount());
        QCOMPARE(selectedRows(_rows()), QStringList{QStringLiteral("Bobby")});
        // Two key changes: from Bobby to the own device, then back to Bobby. Clearing the query
        // changed nothing.
        QCOMPARE(keyChanges.size(), 2);
    }

    void compactOpensPages()
    {
        QSignalSpy pages(_home.get(), &HomeScreenState::chatPageRequested);
        const QString keyBefore = _home->selection().key();
        // One pixel below the threshold switches to the compact layout.
        _home->setWidth(HomeScreenState::wideFrom - 1);
        QVERIFY(!_home->wide());

        // The page is titled by the user name, not the nickname.
        _home->activate(rowNamed(_rows(), QStringLiteral("Bobby")));
        QCOMPARE(pages.size(), 1);
        PageRequest page = pageAsked(pages);
        QCOMPARE(page.peerId, _bob->id());
        QCOMPARE(page.peerName, QStringLiteral("bob"));
        QCOMPARE(page.peerPublicKey, _bob->publicKey());
        QVERIFY(!page.isOwnDevice);
        QCOMPARE(page.deviceId, QString());
        // Opened from a row in the compact layout, the page asks for the list to be refreshed when
        // it closes. An opening from the drawer does not, as `friendFromTheDrawer` shows.
        QVERIFY(page.refreshWhenClosed);

        _home->activate(rowNamed(_rows(), QStringLiteral("设备")));
        page = pageAsked(pages);
        QCOMPARE(page.peerId, _alice->id());
        QCOMPARE(page.peerName, QStringLiteral("设备"));
        QCOMPARE(page.peerPublicKey, _alice->publicKey());
        QVERIFY(page.isOwnDevice);
        QCOMPARE(page.deviceId, _deviceOf(*_laptop));
        // In the compact layout, activating rows pushes pages and leaves the selection key as it
        // was.
        QCOMPARE(_home->selection().key(), keyBefore);

        // Found by user name, a conversation is only marked in this layout.
        _home->selectByUsername(QStringLiteral("CAROL"));
        QCOMPARE(pages.size(), 2);
        QCOMPARE(_home->selection().key(), QStringLiteral("peer_%1_").arg(_carol->id()));
        // Restores the wide layout, which the following slots expect.
        _home->setWidth(HomeScreenState::wideFrom);
    }

    void addFriend_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("toast"); // "" = none
        QTest::addColumn<bool>("asked");    // the server was asked
        QTest::addColumn<QString>("opens"); // the user whose conversation opens; "" = the selection stays

        // A blank entry and Alice's own name in other letters are both turned away before any
        // request is sent, so the own-name check trims and ignores case.
        QTest::newRow("blank") << "   "
                               << "" << false << "";
        QTest::newRow("own name in other letters") << " ALICE "
                                                   << "不能添加自己为好友" << false << "";
        QTest::newRow("unknown user") << "nobody"
                                      << "用户不存在" << true << "";
        QTest::newRow("already a friend") << "bob"
                                          << "你们已经是好友了" << true << "";
        QTest::newRow("new friend") << "  frank  "
                                    << "已添加 frank" << true << "frank";
        QTest::newRow("former friend with history") << "gina"
                                                    << "已添加 gina" << true << "gina";
    }

    void addFriend()
    {
        QFETCH(QString, typed);
        QFETCH(QString, toast);
        QFETCH(bool, asked);
        QFETCH(QString, opens);
        // For the Gina row, she is removed first, so the add restores a former friend whose
        // conversation already exists.
        if (opens == QLatin1String("gina"))
            await(_alice->state.removeFriend(_gina->id()));
        // Each row starts with Carol selected, so `keyBefore` is known and differs from Frank's
        // and Gina's keys.
        _home->activate(rowNamed(_rows(), QStringLiteral("carol")));
        const QString keyBefore = _home->selection().key();
        const int postsBefore = _friendPosts();
        QSignalSpy toasts(_home.get(), &HomeScreenState::toast);

        _home->addFriend(typed);
        // Toasts can depend on the server's reply, so the test waits for one. For rows that expect
        // no toast it checks at once.
        if (!toast.isEmpty())
            QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.isEmpty() ? QString() : toasts.first().first().toString(), toast);
        QCOMPARE(_friendPosts() > postsBefore, asked);
        // Only read when `opens` is not empty. Gina's row opens Gina; the new-friend row opens
        // Frank.
        const qint64 opened = opens == QLatin1String("gina") ? _gina->id() : _frank->id();
        QCOMPARE(_home->selection().key(),
                 opens.isEmpty() ? keyBefore : QStringLiteral("peer_%1_").arg(opened));
    }

    void devicePicked_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("title"); // "" = nothing opens

        // The name is trimmed for the title.
        QTest::newRow("named") << QVariantMap{{"deviceId", "dev-a"}, {"deviceName", "  Work PC "}}
                               << "Work PC";
        // A blank or missing name falls back to the default title; a missing or empty id opens
        // nothing at all.
        QTest::newRow("blank name") << QVariantMap{{"deviceId", "dev-b"}, {"deviceName", "  "}} << "我的设备";
        QTest::newRow("no name") << QVariantMap{{"deviceId", "dev-c"}} << "我的设备";
        QTest::newRow("no id") << QVariantMap{{"deviceName", "Phone"}} << "";
        QTest::newRow("empty id") << QVariantMap{{"deviceId", ""}, {"deviceName", "Phone"}} << "";
    }

    void devicePicked()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, title);
        const QString id = record.value("deviceId").toString();
        // The spy counts across both halves of the slot. The wide half must not push a second
        // page.
        QSignalSpy pages(_home.get(), &HomeScreenState::chatPageRequested);

        _home->setWidth(HomeScreenState::wideFrom - 1);
        _home->devicePicked(record);
        QCOMPARE(pages.size(), title.isEmpty() ? 0 : 1);
        if (!title.isEmpty()) {
            const PageRequest page = pageAsked(pages);
            QCOMPARE(page.peerId, _alice->id());
            QCOMPARE(page.peerName, title);
            QCOMPARE(page.peerPublicKey, _alice->publicKey());
            QVERIFY(page.isOwnDevice);
            QCOMPARE(page.deviceId, id);
            QVERIFY(page.refreshWhenClosed);
        }

        _home->setWidth(HomeScreenState::wideFrom);
        _home->activate(rowNamed(_rows(), QStringLiteral("carol")));
        const QString keyBefore = _home->selection().key();
        // In the wide layout a picked device becomes the selection instead of a page.
        _home->devicePicked(record);
        QCOMPARE(pages.size(), title.isEmpty() ? 0 : 1);
        if (title.isEmpty()) {
            QCOMPARE(_home->selection().key(), keyBefore);
            return;
        }
        QCOMPARE(_home->selection().key(), QStringLiteral("self_%1_%2").arg(_alice->id()).arg(id));
        QCOMPARE(_home->selection().title, title);
        QCOMPARE(_home->selection().publicKey, _alice->publicKey());
        QVERIFY(_home->selectedIsSelf());
    }

    void devicePickerTitle()
    {
        QSignalSpy asks(_home.get(), &HomeScreenState::devicePickerRequested);
        _home->openMyDevices();
        // The picker is titled with this device's name; once the name is cleared, it uses a fixed
        // fallback text.
        QCOMPARE(asks.last().first().toString(), *_alice->state.deviceName());
        await(_alice->state.setDeviceName(std::nullopt));
        _home->openMyDevices();
        QCOMPARE(asks.last().first().toString(), QStringLiteral("本机"));
    }

    void friendFromTheDrawer()
    {
        QSignalSpy pages(_home.get(), &HomeScreenState::chatPageRequested);
        // From the drawer in the wide layout, the friend's chat becomes the selection, shown under
        // the nickname.
        _home->openFriendChat(_bob->id());
        QCOMPARE(_home->selection().key(), QStringLiteral("peer_%1_").arg(_bob->id()));
        QCOMPARE(_home->selection().title, QStringLiteral("Bobby"));
        QCOMPARE(_home->selection().publicKey, _bob->publicKey());

        _home->setWidth(HomeScreenState::wideFrom - 1);
        _home->openFriendChat(_dave->id());
        QCOMPARE(pages.size(), 1);
        const PageRequest page = pageAsked(pages);
        QCOMPARE(page.peerId, _dave->id());
        QCOMPARE(page.peerName, QStringLiteral("dave"));
        QCOMPARE(page.peerPublicKey, _dave->publicKey());
        QVERIFY(!page.isOwnDevice);
        QVERIFY(!page.refreshWhenClosed);
        // In the compact layout the drawer pushes a page and leaves the selection on Bob.
        QCOMPARE(_home->selection().key(), QStringLiteral("peer_%1_").arg(_bob->id()));
        _home->setWidth(HomeScreenState::wideFrom);
    }

    void signedOut()
    {
        // Without a session nothing opens and nothing is asked.
        QSignalSpy asks(_home.get(), &HomeScreenState::devicePickerRequested);
        QSignalSpy toasts(_home.get(), &HomeScreenState::toast);
        // After logout the list is emptied.
        await(_alice->state.logout());
        QCOMPARE(_rows().rowCount(), 0);
        _home->openMyDevices();
        _home->addFriend(QStringLiteral("frank"));
        // Neither the device picker nor the friend request produced a signal without a session.
        QVERIFY(asks.isEmpty());
        QVERIFY(toasts.isEmpty());
    }
};

QTEST_MAIN(HomeScreenStateTest)
#include "tst_home_screen_state.moc"
