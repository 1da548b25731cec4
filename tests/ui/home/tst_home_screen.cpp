// SPDX-License-Identifier: GPL-3.0-or-later
// The home screen in an offscreen window, signed in against the real server:
// both layouts, their empty texts, the search field, the embedded chat view,
// pages and the add-friend dialog.

#include "accessibility_walk.h"
#include "coro_test.h"
#include "home_window.h"
#include "qml_warnings.h"
#include "screens/chat/chat_view_state.h"
#include "screens/home/home_screen_state.h"
#include "server_process.h"
#include "signed_in_client.h"
#include "test_paths.h"
#include "ui/toast_queue.h"

#include <QBuffer>
#include <QImage>
#include <QInputMethodEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// The chat views alive in the window, shown or not, pages included.
int chatViews(const HomeWindow &ui)
{
    // Counts ChatViewState objects that are direct QObject children of any item in the visual
    // tree. The callback returns false for every item, so the walk never stops at a match.
    int count = 0;
    anyItem(ui.window->contentItem(), [&count](QQuickItem *item) {
        count += int(item->findChildren<ChatViewState *>(QString(), Qt::FindDirectChildrenOnly).size());
        return false;
    });
    return count;
}

// The conversation row showing `name` under `root`.
QQuickItem *rowTitled(QQuickItem *root, const QString &name)
{
    // Rows are recognised by having an unreadCount property and a matching displayName. A null
    // root gives null, and the callback returning true stops the search at the first match.
    QQuickItem *found = nullptr;
    if (root)
        anyItem(root, [&](QQuickItem *item) {
            if (item->property("unreadCount").isValid() && item->property("displayName").toString() == name)
                found = item;
            return found != nullptr;
        });
    return found;
}

} // namespace

// One server with four accounts is shared by all test functions. Ann befriends ben and cleo.
// Dora's client is dropped right after registering, so she has no conversations. Ann's laptop is a
// second device signed in as ann.
class HomeScreenTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("i-ann"), QStringLiteral("i-ben"), QStringLiteral("i-cleo"),
                           QStringLiteral("i-dora")}};
    std::unique_ptr<SignedInClient> _ann, _ben, _cleo, _annLaptop;

    std::unique_ptr<SignedInClient> _account(const QString &name)
    {
        auto client = std::make_unique<SignedInClient>(_server.baseUrl());
        // The second argument is one of the strings the server was started with, built from the
        // account name.
        client->registerAccount(name, QStringLiteral("i-") + name);
        return client;
    }

    // Counts the conversation-list requests in the server's log. Tests compare the count before
    // and after an action to prove a refresh was sent.
    int _conversationRequests() const { return int(_server.log().count("GET /api/conversations")); }

    // Shared data rows: "wide" at 800 uses the sidebar and conversationList, "compact" at 500 uses
    // homeCompact and compactList.
    static void _layouts()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("list");
        QTest::newRow("wide") << 800 << QStringLiteral("homeSidebar") << QStringLiteral("conversationList");
        QTest::newRow("compact") << 500 << QStringLiteral("homeCompact") << QStringLiteral("compactList");
    }

private slots:
    void init() { failOnQmlWarnings(); }

    void initTestCase()
    {
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        _ann = _account(QStringLiteral("ann"));
        _ben = _account(QStringLiteral("ben"));
        _cleo = _account(QStringLiteral("cleo"));
        // Only the account is needed: dora gives the empty list its texts.
        _account(QStringLiteral("dora"));
        // A 16×16 PNG is uploaded as ben's avatar, so his row shows a picture in place of an
        // initial.
        QImage face(16, 16, QImage::Format_RGB32);
        face.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        await(_ben->state.uploadAvatar(png, QStringLiteral("ben.png")));
        await(_ann->messaging().addFriend(QStringLiteral("ben")));
        await(_ann->messaging().addFriend(QStringLiteral("cleo")));
        // Cleo sets her name to "克莉奥". Rows and the embedded chat show that name, while the
        // compact page title shows the user name "cleo".
        await(_cleo->state.updateProfile(QStringLiteral("克莉奥")));
        await(_cleo->messaging().sendText(_ann->id(), QStringLiteral("yo"), _ann->publicKey(), std::nullopt,
                                          std::nullopt));
        // Ann's laptop, online under its name.
        _annLaptop = std::make_unique<SignedInClient>(_server.baseUrl(), std::nullopt, true);
        // The device name is set before logging in, so the laptop appears as "ann-laptop" in ann's
        // device picker.
        await(_annLaptop->state.setDeviceName(QStringLiteral("ann-laptop")));
        _annLaptop->login(QStringLiteral("ann"));
        // Ben's row comes first.
        await(_ben->messaging().sendText(_ann->id(), QStringLiteral("hi"), _ann->publicKey(), std::nullopt,
                                         std::nullopt));
    }

    void layoutFollowsTheWidth()
    {
        // The window starts at 700, which is the smallest width that still gets the wide layout.
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 700);
        QVERIFY(ui.window);
        // The lists arrive through the refresh on entry.
        QTRY_COMPARE(ui.home->conversations()->rowCount(), 2);

        // Ben's picture stands in for his initial.
        // Looked up afresh on each try: rows are built after the list arrives,
        // in no fixed child order, and every row has a (hidden) picture item.
        const auto pictureReady = [&ui] {
            QQuickItem *sidebar = ui.find(QStringLiteral("homeSidebar"));
            return sidebar && anyItem(sidebar, [](QQuickItem *item) {
                       return item->objectName() == QLatin1String("avatarPicture") && item->isVisible() &&
                              item->property("ready").toBool();
                   });
        };
        // The wait is 20 seconds because the avatar has to be downloaded and decoded before
        // "ready" becomes true.
        QTRY_VERIFY_WITH_TIMEOUT(pictureReady(), 20000);

        // Opens the first row, ben's, through the state object rather than by a click.
        ui.home->activate(0);
        QTRY_VERIFY(ui.shown("embeddedChat"));
        const QString title = ui.find("embeddedChat")->property("peerName").toString();

        // Crosses the threshold four times and ends wide: 700 gives the sidebar and 699 gives the
        // compact layout.
        for (const int width : {700, 699, 700, 699, 700}) {
            ui.window->setWidth(width);
            const bool wide = width >= 700;
            QTRY_COMPARE(ui.shown("homeSidebar"), wide);
            QCOMPARE(ui.shown("homeCompact"), !wide);
            // The open conversation outlives the switches; only the wide layout shows it.
            QCOMPARE(ui.home->selection().title, title);
            // QTRY is used because chat views are built and torn down after the layout switch, not
            // within setWidth.
            QTRY_COMPARE(chatViews(ui), wide ? 1 : 0);
            if (wide)
                QCOMPARE(ui.find("embeddedChat")->property("peerName").toString(), title);
        }

        // A redraw keeps the view; another conversation replaces it.
        QPointer<QQuickItem> chat = ui.find("embeddedChat");
        // After a full refresh the embedded chat must be the very same item, proving the redraw
        // did not rebuild it.
        await(ui.state->refresh());
        QCOMPARE(ui.find("embeddedChat"), chat.data());
        ui.home->activate(1);
        // The QPointer becomes null once the old chat item is destroyed, which is how the test
        // sees it replaced.
        QTRY_VERIFY(!chat);
        QCOMPARE(ui.find("embeddedChat")->property("peerName").toString(), ui.home->selection().title);
        QVERIFY(ui.home->selection().title != title);
    }

    // A conversation follows the window across the threshold: the hidden layout runs
    // no chat of its own, and a page opened while compact moves beside the list.
    void conversationFollowsTheLayout()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 800);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        QTRY_COMPARE(ui.home->conversations()->rowCount(), 2);
        const auto click = [&](QQuickItem *item) {
            QVERIFY(item);
            QTest::mouseClick(ui.window.get(), Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };

        QQuickItem *row = nullptr;
        // The row is found by title on each try, because rows appear only after the list arrives.
        QTRY_VERIFY((row = rowTitled(ui.find("homeSidebar"), QStringLiteral("ben"))));
        click(row);
        QTRY_VERIFY(ui.shown("embeddedChat"));
        QCOMPARE(chatViews(ui), 1);

        ui.window->setWidth(500);
        QTRY_VERIFY(ui.shown("homeCompact"));
        // Compact with no page open, no chat view runs at all, yet the selection is still ben's.
        QTRY_COMPARE(chatViews(ui), 0);
        QCOMPARE(ui.home->selection().title, QStringLiteral("ben"));
        // The keyboard is where the conversation is: on its row.
        const auto focusedRow = [&ui] {
            QQuickItem *focused = ui.window->activeFocusItem();
            return focused ? focused->property("displayName").toString() : QString();
        };
        // Focus moves onto ben's row so that the keyboard continues from the open conversation.
        QTRY_COMPARE(focusedRow(), QStringLiteral("ben"));

        // The page, titled by the user name, is the one chat that runs.
        QQuickItem *pages = ui.find("homePages");
        // In the compact list, cleo's row is titled by her nickname.
        QTRY_VERIFY((row = rowTitled(ui.find("homeCompact"), QStringLiteral("克莉奥"))));
        click(row);
        // A depth of 2 means the list page with the chat page pushed on top.
        QTRY_COMPARE(pages->property("depth").toInt(), 2);
        QTRY_VERIFY(ui.inside("homePages", "pageTitle") &&
                    ui.inside("homePages", "pageTitle")->property("text").toString() ==
                        QStringLiteral("cleo"));
        QCOMPARE(chatViews(ui), 1);

        // Widening closes the page and opens its conversation beside the list, titled as the list titles it.
        ui.window->setWidth(800);
        // Widening pops the page back to depth 1 and hands its conversation to the sidebar layout.
        QTRY_COMPARE(pages->property("depth").toInt(), 1);
        QTRY_VERIFY(ui.shown("embeddedChat"));
        QCOMPARE(ui.find("embeddedChat")->property("peerName").toString(), QStringLiteral("克莉奥"));
        // value_or(0) makes an empty selection fail the comparison instead of throwing.
        QCOMPARE(ui.home->selection().peerId.value_or(0), _cleo->id());
        QTRY_COMPARE(chatViews(ui), 1);
        QTRY_COMPARE(focusedRow(), QStringLiteral("克莉奥"));

        // A page closed before the window widens leaves the selection alone.
        ui.window->setWidth(500);
        QTRY_VERIFY((row = rowTitled(ui.find("homeCompact"), QStringLiteral("ben"))));
        click(row);
        QTRY_COMPARE(pages->property("depth").toInt(), 2);
        // Waits for the push transition to end, so the back click hits a page that has stopped
        // moving.
        QTRY_VERIFY(!pages->property("busy").toBool());
        click(ui.inside("homePages", "back"));
        QTRY_COMPARE(pages->property("depth").toInt(), 1);
        QTRY_VERIFY(!pages->property("busy").toBool());
        ui.window->setWidth(800);
        QTRY_VERIFY(ui.shown("embeddedChat"));
        // Ben's page, opened and closed while compact, did not take over the selection, so cleo's
        // chat is still the one shown.
        QCOMPARE(ui.find("embeddedChat")->property("peerName").toString(), QStringLiteral("克莉奥"));
    }

    // What was typed and not sent stays with its conversation: across another chat
    // opened meanwhile, and across the layouts, whose chat views are built anew.
    void typedTextFollowsTheConversation()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 800);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        const auto click = [&](QQuickItem *item) {
            QVERIFY(item);
            QTest::mouseClick(ui.window.get(), Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        const auto open = [&](const char *layout, const QString &title) {
            QQuickItem *row = nullptr;
            QTRY_VERIFY((row = rowTitled(ui.find(QString::fromLatin1(layout)), title)));
            click(row);
        };
        // The field of the chat on screen, once that chat is `peer`'s.
        const auto field = [&](const char *chat, const QString &peer) -> QQuickItem * {
            // Returns null until the chat on screen belongs to peer and its input is visible, so a
            // QTRY waits through the switch between chats.
            QQuickItem *view = ui.find(QString::fromLatin1(chat));
            if (!view || !view->isVisible() || view->property("peerName").toString() != peer)
                return nullptr;
            QQuickItem *input = findItem(view, QStringLiteral("messageInput"));
            return input && input->isVisible() ? input : nullptr;
        };
        const auto type = [&](const char *text) {
            // One key click per ASCII character, sent to whichever item has focus.
            for (const char *c = text; *c; ++c)
                QTest::keyClick(ui.window.get(), *c);
        };
        QQuickItem *input = nullptr;

        open("homeSidebar", QStringLiteral("ben"));
        QTRY_VERIFY((input = field("embeddedChat", QStringLiteral("ben"))));
        // The click gives the input focus before typing starts.
        click(input);
        type("half a thought");
        QCOMPARE(input->property("text").toString(), QStringLiteral("half a thought"));
        // Its row tells of the draft in place of the last message's kind.
        const auto preview = [&](const QString &title) {
            QQuickItem *row = rowTitled(ui.find(QStringLiteral("homeSidebar")), title);
            QQuickItem *line = row ? findItem(row, QStringLiteral("preview")) : nullptr;
            return line ? line->property("text").toString() : QString();
        };
        // The row's preview line shows the draft prefix followed by the typed text.
        QTRY_COMPARE(preview(QStringLiteral("ben")), QStringLiteral("[草稿]half a thought"));
        // Cleo's row, which has no draft, must not show the prefix.
        QVERIFY(!preview(QStringLiteral("克莉奥")).startsWith(QStringLiteral("[草稿]")));

        open("homeSidebar", QStringLiteral("克莉奥"));
        QTRY_VERIFY((input = field("embeddedChat", QStringLiteral("克莉奥"))));
        // Cleo's chat opens with an empty field, so ben's draft does not leak into other
        // conversations.
        QCOMPARE(input->property("text").toString(), QString());
        open("homeSidebar", QStringLiteral("ben"));
        QTRY_VERIFY((input = field("embeddedChat", QStringLiteral("ben"))));
        // Going back to ben restores his draft in the rebuilt field.
        QCOMPARE(input->property("text").toString(), QStringLiteral("half a thought"));

        ui.window->setWidth(500);
        QTRY_VERIFY(ui.shown("homeCompact"));
        open("homeCompact", QStringLiteral("ben"));
        // In compact mode the input sits in the pushed page, which is a different chat view from
        // the embedded one.
        QTRY_VERIFY((input = ui.inside("homePages", "messageInput")) && input->isVisible());
        QCOMPARE(input->property("text").toString(), QStringLiteral("half a thought"));
        click(input);
        type(", and more");

        ui.window->setWidth(800);
        QTRY_VERIFY((input = field("embeddedChat", QStringLiteral("ben"))));
        // Text added in the page is kept when widening, and the rebuilt embedded view shows the
        // combined draft.
        QCOMPARE(input->property("text").toString(), QStringLiteral("half a thought, and more"));
    }

    void emptyListTexts()
    {
        const int before = _conversationRequests();
        HomeWindow ui(_server.baseUrl(), QStringLiteral("dora"), 700);
        QVERIFY(ui.window);
        // Waiting for a new request and for loading to end means the zero rows are the server's
        // answer, not a list that has not loaded yet.
        QTRY_VERIFY(_conversationRequests() > before && !ui.state->loading());
        QCOMPARE(ui.home->conversations()->rowCount(), 0);

        QQuickItem *wideText = ui.inside("homeSidebar", "emptyText");
        QVERIFY(wideText && wideText->isVisible());
        QCOMPARE(wideText->property("text").toString(), QStringLiteral("还没有会话，先添加一位好友吧"));
        QVERIFY(ui.shown("myDevices"));
        QVERIFY(ui.shown("welcome"));

        // 699 is one pixel below the wide layout's minimum.
        ui.window->setWidth(699);
        QTRY_VERIFY(ui.shown("homeCompact"));
        QQuickItem *compactText = ui.inside("homeCompact", "emptyText");
        QTRY_VERIFY(compactText && compactText->isVisible());
        QCOMPARE(compactText->property("text").toString(), QStringLiteral("还没有会话，点右上角添加好友"));
        QVERIFY(ui.inside("homeCompact", "myDevicesCard")->isVisible());
    }

    // Ctrl+F, typing (Latin keys, Chinese through the input method) and Escape, in both layouts.
    void searchNarrowsTheList_data() { _layouts(); }

    void searchNarrowsTheList()
    {
        QFETCH(int, width);
        QFETCH(QString, layout);
        QFETCH(QString, list);
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), width);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        QTRY_COMPARE(ui.home->conversations()->rowCount(), 2);
        QQuickItem *field = ui.inside(layout, QStringLiteral("searchField"));
        QQuickItem *rows = ui.inside(layout, list);
        QVERIFY(field && rows);
        // Reads display names from the filtered model (shown()) for as many rows as the view
        // reports. This ties the visible count to the model's filtering.
        const auto shownTitles = [&] {
            QStringList titles;
            for (int row = 0; row < rows->property("count").toInt(); ++row)
                titles << ui.home->shown()
                              ->index(row, 0)
                              .data(ConversationListModel::DisplayNameRole)
                              .toString();
            return titles;
        };
        // In the wide layout ben's chat is opened first, to check below that filtering does not
        // close it.
        if (width >= 800) {
            ui.home->selectByUsername(QStringLiteral("ben"));
            QTRY_VERIFY(ui.shown("embeddedChat"));
        }

        QTest::keyClick(ui.window.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(field->hasActiveFocus());
        // A commit-only input-method event inserts text as an input method would, without key
        // events. "莉奥" is part of cleo's nickname only, so one row remains.
        QInputMethodEvent chinese;
        chinese.setCommitString(QStringLiteral("莉奥"));
        QCoreApplication::sendEvent(field, &chinese);
        QTRY_COMPARE(shownTitles(), QStringList{QStringLiteral("克莉奥")});
        QVERIFY(!ui.inside(layout, QStringLiteral("emptyText"))->isVisible());
        // The conversation open beside the list stays open while filtered out.
        if (width >= 800)
            QCOMPARE(ui.find("embeddedChat")->property("peerName").toString(), QStringLiteral("ben"));

        // Escape clears the field and brings back both rows.
        QTest::keyClick(ui.window.get(), Qt::Key_Escape);
        QTRY_COMPARE(rows->property("count").toInt(), 2);
        QCOMPARE(field->property("text").toString(), QString());

        // Uppercase "BE" still finds "ben", so matching ignores case.
        QTest::keyClick(ui.window.get(), 'B');
        QTest::keyClick(ui.window.get(), 'E');
        QTRY_COMPARE(shownTitles(), QStringList{QStringLiteral("ben")});
        // "BEx" matches nothing, which shows the no-match text in place of the empty-list text.
        QTest::keyClick(ui.window.get(), 'x');
        QTRY_COMPARE(rows->property("count").toInt(), 0);
        QQuickItem *empty = ui.inside(layout, QStringLiteral("emptyText"));
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->property("text").toString(), QStringLiteral("没有匹配的会话"));
        QTest::keyClick(ui.window.get(), Qt::Key_Escape);
        QTRY_COMPARE(rows->property("count").toInt(), 2);
    }

    // From the search field Enter opens the first match and Down moves to it, where
    // Enter opens it; the chat opens ready for typing.
    void searchKeysOpenTheFirstMatch_data() { _layouts(); }

    void searchKeysOpenTheFirstMatch()
    {
        QFETCH(int, width);
        QFETCH(QString, layout);
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), width);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        QTRY_COMPARE(ui.home->conversations()->rowCount(), 2);
        QQuickItem *field = ui.inside(layout, QStringLiteral("searchField"));
        QVERIFY(field);
        QObject *pages = ui.find("homePages");
        // The conversation shown after opening: the page's or the embedded view's.
        const auto opened = [&]() -> QQuickItem * {
            // Wide: the embedded chat. Compact: the page on top, but only when one is pushed
            // (depth 2); otherwise null.
            if (width >= 800)
                return ui.find("embeddedChat");
            return pages->property("depth").toInt() == 2
                       ? pages->property("currentItem").value<QQuickItem *>()
                       : nullptr;
        };
        // The embedded view is titled by the nickname, the page by the user name.
        const auto typingIn = [&](const QStringList &peer) {
            // It takes a list of names because the two layouts title the same chat differently.
            QQuickItem *chat = opened();
            QQuickItem *input = chat ? findItem(chat, QStringLiteral("messageInput")) : nullptr;
            return chat && peer.contains(chat->property("peerName").toString()) && input &&
                   input->hasActiveFocus();
        };
        const auto search = [&](const char *query) {
            // In compact mode any open page is popped first through its QML pop(), so that the
            // list and its search field are back on screen.
            if (width < 800 && pages->property("depth").toInt() > 1) {
                QQmlExpression(qmlContext(pages), pages, QStringLiteral("pop()")).evaluate();
                QTRY_VERIFY(!pages->property("busy").toBool() && pages->property("depth").toInt() == 1);
            }
            QTest::keyClick(ui.window.get(), Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(field->hasActiveFocus());
            // Select-all makes the new query replace the previous one rather than append to it.
            QTest::keySequence(ui.window.get(), QKeySequence::SelectAll);
            for (const char *key = query; *key; ++key)
                QTest::keyClick(ui.window.get(), *key);
            // Each query must leave exactly one match, so the first match is unambiguous.
            QTRY_COMPARE(ui.home->shown()->rowCount(), 1);
        };

        // "cl" matches only cleo. Return from the field opens her chat with the input focused.
        search("cl");
        QTest::keyClick(ui.window.get(), Qt::Key_Return);
        QTRY_VERIFY(typingIn({QStringLiteral("cleo"), QStringLiteral("克莉奥")}));

        search("be");
        // Down moves focus from the field to ben's row; Return on the row then opens it.
        QTest::keyClick(ui.window.get(), Qt::Key_Down);
        QTRY_VERIFY(ui.window->activeFocusItem() &&
                    ui.window->activeFocusItem()->property("displayName").toString() ==
                        QStringLiteral("ben"));
        QTest::keyClick(ui.window.get(), Qt::Key_Return);
        QTRY_VERIFY(typingIn({QStringLiteral("ben")}));
    }

    // A double-click as fast as a person makes one acts once: its second click never lands
    // on what the first one opened (the drawer's "退出登录" lies under the account footer),
    // nor on a row of a popup that is closing with the first click's choice.
    void doubleClickActsOnce_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("drawerOpen");
        QTest::addColumn<bool>("system");
        const struct {
            const char *name;
            int width;
            QStringList steps;
            QString target;
            int pages;
        } cases[] = {
            {"own account footer", 800, {}, QStringLiteral("userFooter"), 1},
            {"drawer's settings", 800, {QStringLiteral("userFooter")}, QStringLiteral("settingsItem"), 2},
            {"friend list row",
             500,
             {QStringLiteral("accountAvatar"), QStringLiteral("friendListItem")},
             QStringLiteral("friendRow"),
             2},
            {"device picker row",
             500,
             {QStringLiteral("myDevicesCard")},
             QStringLiteral("pickerRowTitle"),
             2},
        };
        // Each case runs twice: once as a system double-click and once as two single clicks 25 ms
        // apart. The drawer is expected open only when the footer itself is the target, since that
        // click opens it.
        for (const auto &c : cases) {
            for (const bool system : {true, false})
                QTest::addRow("%s, %s", c.name, system ? "double-click" : "two clicks 25 ms apart")
                    << c.width << c.steps << c.target << c.pages << (c.target == "userFooter") << system;
        }
    }

    void doubleClickActsOnce()
    {
        QFETCH(int, width);
        QFETCH(QStringList, steps);
        QFETCH(QString, target);
        QFETCH(int, pages);
        QFETCH(bool, drawerOpen);
        QFETCH(bool, system);
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), width);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        QTRY_VERIFY(!ui.state->loading());
        // A depth above 1 means a page was pushed. The data expects exactly one push per case: 1
        // when nothing opens a page, 2 when one opens.
        QObject *stack = ui.find("homePages");
        QObject *drawer = ui.find("homeScreen")->findChild<QObject *>(QStringLiteral("accountDrawer"));
        // No popup is opening or closing, and no page sliding.
        const auto settled = [&] {
            const auto objects = ui.find("homeScreen")->findChildren<QObject *>();
            return !stack->property("busy").toBool() &&
                   std::none_of(objects.begin(), objects.end(), [](QObject *object) {
                       return object->inherits("QQuickPopup") &&
                              object->property("visible").toBool() != object->property("opened").toBool();
                   });
        };
        // A missing item gives QPoint(), so a click would land at (0, 0) rather than crash.
        const auto centre = [&](const QString &name) {
            QQuickItem *item = ui.find(name);
            return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint()
                        : QPoint();
        };
        for (const QString &step : steps) {
            QTRY_VERIFY(ui.shown(step));
            QTest::mouseClick(ui.window.get(), Qt::LeftButton, {}, centre(step));
            // Each step settles before the next one, so only the final target is clicked while
            // things are moving.
            QTRY_VERIFY(settled());
        }
        QTRY_VERIFY(ui.shown(target));
        const QPoint at = centre(target);
        if (system) {
            QTest::mouseDClick(ui.window.get(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(ui.window.get(), Qt::LeftButton, {}, at);
            QTest::qWait(25);
            QTest::mouseClick(ui.window.get(), Qt::LeftButton, {}, at);
        }
        QTRY_VERIFY(settled());
        QCOMPARE(stack->property("depth").toInt(), pages);
        QCOMPARE(drawer->property("opened").toBool(), drawerOpen);
        // The session must still be active, since a second click reaching the drawer's sign-out
        // entry would end it.
        QVERIFY(ui.state->signedIn());
    }

    // The accessibility "press" action does what a click does, on each kind of control
    // a reader meets; each is found by its name in the tree a reader gets. The last
    // press is checked by a property of the object it acts on.
    void pressActionActsAsAClick_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("value");
        const QString drawer = QStringLiteral("accountDrawer");
        // The user name "ann" names the account footer or avatar, which opens the drawer holding
        // the settings entry.
        const QStringList settings{QStringLiteral("ann"), QStringLiteral("设置")};
        QTest::newRow("sidebar entry") << 800 << QStringList{QStringLiteral("添加好友")}
                                       << QStringLiteral("addFriendDialog") << QByteArray("opened") << true;
        QTest::newRow("dialog button")
            << 800 << QStringList{QStringLiteral("添加好友"), QStringLiteral("取消")}
            << QStringLiteral("addFriendDialog") << QByteArray("visible") << false;
        QTest::newRow("conversation row") << 800 << QStringList{QStringLiteral("ben")}
                                          << QStringLiteral("chatHeader") << QByteArray("visible") << true;
        QTest::newRow("account footer")
            << 800 << QStringList{QStringLiteral("ann")} << drawer << QByteArray("opened") << true;
        QTest::newRow("compact avatar")
            << 500 << QStringList{QStringLiteral("ann")} << drawer << QByteArray("opened") << true;
        QTest::newRow("compact card or icon")
            << 500 << QStringList{QStringLiteral("我的设备")} << QStringLiteral("devicePicker")
            << QByteArray("opened") << true;
        QTest::newRow("drawer entry")
            << 800 << settings << QStringLiteral("settingsScreen") << QByteArray("visible") << true;
        // A row's press list may extend the settings path, so the final press is made on the
        // settings page.
        QTest::newRow("settings entry") << 800 << settings + QStringList{QStringLiteral("编辑资料")}
                                        << QStringLiteral("profileScreen") << QByteArray("visible") << true;
        QTest::newRow("settings switch")
            << 800 << settings + QStringList{QStringLiteral("高对比度")}
            << QStringLiteral("highContrastEntry") << QByteArray("checked") << true;
        QTest::newRow("back button") << 800 << settings + QStringList{QStringLiteral("返回")}
                                     << QStringLiteral("settingsScreen") << QByteArray("visible") << false;
        QTest::newRow("icon button") << 500 << QStringList{QStringLiteral("添加好友")}
                                     << QStringLiteral("addFriendDialog") << QByteArray("opened") << true;
    }

    void pressActionActsAsAClick()
    {
        QFETCH(int, width);
        QFETCH(QStringList, presses);
        QFETCH(QString, object);
        QFETCH(QByteArray, property);
        QFETCH(bool, value);
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), width);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        QTRY_VERIFY(ui.home->conversations()->rowCount() > 0 && !ui.state->loading());
        // Items are searched first through the item tree, then among the window's QObject
        // children, where popup objects such as the drawer are found.
        const auto target = [&]() -> QObject * {
            QObject *found = ui.find(object);
            return found ? found : ui.window->findChild<QObject *>(object);
        };
        for (const QString &name : presses) {
            QAccessibleInterface *control = nullptr;
            // Waits until a pressable control with that accessible name exists, then triggers its
            // press action directly, with no mouse event.
            QTRY_VERIFY2((control = pressableNamed(ui.window.get(), name)), qPrintable(name));
            control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_VERIFY(target());
        // The final check is polled, since the press may start a transition before the property
        // settles.
        QTRY_COMPARE(target()->property(property).toBool(), value);
    }

    void compactPagesRefreshWhenClosed()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 500);
        QVERIFY(ui.window);
        QTRY_VERIFY(ui.home->conversations()->rowCount() > 0);
        QTRY_VERIFY(!ui.state->loading());

        QQuickItem *pages = ui.find("homePages");
        // Activating a row in compact mode pushes a page rather than setting the selection; the
        // selection's peer stays empty.
        ui.home->activate(0);
        QTRY_COMPARE(pages->property("depth").toInt(), 2);
        const auto *page = pages->property("currentItem").value<QQuickItem *>();
        // The page is titled by the peer's user name, taken from the first conversation held by
        // the app state.
        QCOMPARE(page->property("peerName").toString(), ui.state->conversations().first().peerUsername);
        QVERIFY(!ui.home->selection().peerId);

        const int before = _conversationRequests();
        // The page is popped through its QML pop(). Closing it must trigger exactly one
        // conversation-list refresh.
        QQmlExpression(qmlContext(pages), pages, QStringLiteral("pop()")).evaluate();
        QTRY_COMPARE(pages->property("depth").toInt(), 1);
        QTRY_COMPARE(_conversationRequests(), before + 1);
    }

    void pullToRefresh()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 500);
        QVERIFY(ui.window);
        QTRY_VERIFY(ui.home->conversations()->rowCount() > 0 && !ui.state->loading());
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        QQuickItem *list = ui.find("compactList");
        // The drag starts 20 px below the top of the list, at its horizontal centre.
        const QPoint top = list->mapToScene(QPointF(list->width() / 2, 20)).toPoint();

        const int before = _conversationRequests();
        QTest::mousePress(ui.window.get(), Qt::LeftButton, {}, top);
        // Drags down 200 px in 10-pixel steps, 10 ms apart, so the list sees a gradual pull rather
        // than a jump.
        for (int dy = 10; dy <= 200; dy += 10)
            QTest::mouseMove(ui.window.get(), top + QPoint(0, dy), 10);
        QTRY_VERIFY(ui.shown("pullIndicator"));
        // The indicator must already be shown before release. Releasing then sends one refresh,
        // after which the indicator hides.
        QTest::mouseRelease(ui.window.get(), Qt::LeftButton, {}, top + QPoint(0, 200), 10);
        QTRY_COMPARE(_conversationRequests(), before + 1);
        QTRY_VERIFY(!ui.shown("pullIndicator"));
    }

    void accountDrawerFromBothLayouts()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 800);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        QObject *drawer = ui.find("homeScreen")->findChild<QObject *>(QStringLiteral("accountDrawer"));
        QVERIFY(drawer);
        // A point of the page well beside the drawer, as drawn.
        const auto pageBeside = [&ui] {
            // Samples a point 20 px from the right edge at mid-height. The grab is in device
            // pixels, so the point is scaled by the device pixel ratio.
            const QPoint at(ui.window->width() - 20, ui.window->height() / 2);
            return ui.window->grabWindow().pixelColor(at * ui.window->devicePixelRatio());
        };
        const auto openAndClose = [&](const QString &opener) {
            QQuickItem *item = ui.find(opener);
            QVERIFY(item && item->isVisible());
            const QColor page = pageBeside();
            QTest::mouseClick(ui.window.get(), Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
            QTRY_VERIFY(drawer->property("opened").toBool());
            // The page dims behind the drawer: black at 40 % over it.
            const QColor dimmed = pageBeside();
            // Black at 40 % over a channel c gives c × 0.6, accepted within ±3. For example, a
            // page red of 250 must become 147 to 153.
            for (auto [seen, under] : {std::pair{dimmed.red(), page.red()},
                                       {dimmed.green(), page.green()},
                                       {dimmed.blue(), page.blue()}})
                QVERIFY2(qAbs(seen - under * 0.6) <= 3,
                         qPrintable(QStringLiteral("%1 over %2").arg(dimmed.name(), page.name())));
            // Escape closes the drawer. Waiting on visible lets the exit transition finish before
            // the next opener is clicked.
            QTest::keyClick(ui.window.get(), Qt::Key_Escape);
            QTRY_VERIFY(!drawer->property("visible").toBool());
        };
        openAndClose(QStringLiteral("userFooter"));
        ui.window->setWidth(500);
        QTRY_VERIFY(ui.shown("homeCompact"));
        // In compact mode the drawer is opened from the avatar instead of the footer.
        openAndClose(QStringLiteral("accountAvatar"));
    }

    void addFriendDialog()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ben"), 800);
        QVERIFY(ui.window);
        QTRY_VERIFY(!ui.state->loading());
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        QQuickItem *opener = nullptr;
        QTRY_VERIFY((opener = ui.find("addFriend")));
        const QPoint openerCentre =
            opener->mapToScene(QPointF(opener->width() / 2, opener->height() / 2)).toPoint();
        // The trailing space keeps the count to exactly that path, excluding longer paths that
        // begin with the same text.
        const int before = int(_server.log().count("POST /api/friends "));

        // Escape closes without a result. The dialog is built at its first opening.
        QTest::mouseClick(ui.window.get(), Qt::LeftButton, {}, openerCentre);
        QObject *dialog = nullptr;
        QTRY_VERIFY(
            (dialog = ui.find("homeScreen")->findChild<QObject *>(QStringLiteral("addFriendDialog"))));
        auto *field = dialog->findChild<QQuickItem *>(QStringLiteral("addFriendField"));
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // Runs the accessibility check while the dialog is open, so its field and buttons are part
        // of the walk.
        const QStringList faults = accessibilityFaults(ui.window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The text is set directly, without typing. Escape must then send no request, which the
        // final count confirms.
        field->setProperty("text", QStringLiteral("cleo"));
        QTest::keyClick(ui.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // Enter adds the trimmed name; the field starts empty each time.
        QTest::mouseClick(ui.window.get(), Qt::LeftButton, {}, openerCentre);
        QTRY_VERIFY(field->hasActiveFocus());
        // The dialog is reused, yet it opens with the field empty.
        QCOMPARE(field->property("text").toString(), QString());
        field->setProperty("text", QStringLiteral(" cleo "));
        QTest::keyClick(ui.window.get(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The toast names the trimmed "cleo", not the padded input.
        QTRY_COMPARE(ui.toast(), QStringLiteral("已添加 cleo"));
        // Exactly one add request reached the server, so the Escape attempt sent none.
        QCOMPARE(int(_server.log().count("POST /api/friends ")), before + 1);
    }

    void myDevicesOpensThePickerThenTheDeviceChat()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 800);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        // Picks the laptop's row in the picker opened by `opener`; the picker is built at its first opening.
        const auto pickLaptop = [&](const QString &opener) {
            QQuickItem *item = ui.find(opener);
            QVERIFY(item && item->isVisible());
            QTest::mouseClick(ui.window.get(), Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
            QObject *picker = nullptr;
            QTRY_VERIFY(
                (picker = ui.find("homeScreen")->findChild<QObject *>(QStringLiteral("devicePicker"))) &&
                picker->property("opened").toBool());
            QCOMPARE(picker->property("title").toString(), QStringLiteral("选择设备"));
            // Rows are items of the dialog's content, not its object children.
            auto *content = picker->property("contentItem").value<QQuickItem *>();
            QQuickItem *row = nullptr;
            // The first row title found must be the laptop's, waited for in case the rows arrive
            // after the dialog opens.
            QTRY_VERIFY((row = findItem(content, QStringLiteral("pickerRowTitle"))) &&
                        row->property("text").toString() == QStringLiteral("ann-laptop"));
            QTest::mouseClick(ui.window.get(), Qt::LeftButton, {},
                              row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
            QTRY_VERIFY(!picker->property("visible").toBool());
        };

        pickLaptop(QStringLiteral("myDevices"));
        // Picking the laptop selects a chat with ann's own device; its inputs carry the laptop's
        // name and device id.
        QVERIFY(ui.home->selectedIsSelf());
        const QVariantMap inputs = ui.home->chatInputs();
        QCOMPARE(inputs.value("peerName").toString(), QStringLiteral("ann-laptop"));
        QCOMPARE(inputs.value("deviceId").toString(), _annLaptop->state.deviceId().value_or(QString()));

        ui.window->setWidth(500);
        QTRY_VERIFY(ui.shown("homeCompact"));
        // In compact mode the card opens the same picker, and choosing the laptop pushes a page
        // titled with its name.
        pickLaptop(QStringLiteral("myDevicesCard"));
        QObject *pages = ui.find("homePages");
        QTRY_COMPARE(pages->property("depth").toInt(), 2);
        QTRY_VERIFY(ui.inside("homePages", "pageTitle") &&
                    ui.inside("homePages", "pageTitle")->property("text").toString() ==
                        QStringLiteral("ann-laptop"));
    }
};

QTEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
