// SPDX-License-Identifier: GPL-3.0-or-later
// The unread mark of a conversation row and the window title's count, in an
// offscreen window against the real server.

#include "coro_test.h"
#include "home_window.h"
#include "qml_warnings.h"
#include "server_process.h"
#include "signed_in_client.h"

#include <QTest>

using namespace parlo;
using namespace parlo::test;

// Checks ann's unread marks and window title while ben and cleo send her messages through their
// own signed-in clients.
class UnreadBadgeTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("i-ann"), QStringLiteral("i-ben"), QStringLiteral("i-cleo")}};
    std::unique_ptr<SignedInClient> _ann, _ben, _cleo;

    // Signs up `name` with the string the server was started with for that name, e.g. "ben" with
    // "i-ben".
    std::unique_ptr<SignedInClient> _account(const QString &name)
    {
        auto client = std::make_unique<SignedInClient>(_server.baseUrl());
        client->registerAccount(name, QStringLiteral("i-") + name);
        return client;
    }
    // Every message goes to ann, sealed with her public key, whoever `from` is.
    void _say(const SignedInClient &from, const QString &text)
    {
        await(from.messaging().sendText(_ann->id(), text, _ann->publicKey(), std::nullopt, std::nullopt));
    }

    // The counts of the marks shown in `list`, whichever rows carry them.
    static QList<int> badges(QQuickItem *list)
    {
        QList<int> counts;
        if (!list)
            return counts;
        anyItem(list, [&counts](QQuickItem *item) {
            if (item->objectName() == QLatin1String("unreadBadge") && item->isVisible())
                counts << item->property("count").toInt();
            return false;
        });
        return counts;
    }

private slots:
    void init() { failOnQmlWarnings(); }

    // Each friend has sent ann one message before any window opens, so her first visit finds two
    // conversations.
    void initTestCase()
    {
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        _ann = _account(QStringLiteral("ann"));
        _ben = _account(QStringLiteral("ben"));
        _cleo = _account(QStringLiteral("cleo"));
        await(_ann->messaging().addFriend(QStringLiteral("ben")));
        await(_ann->messaging().addFriend(QStringLiteral("cleo")));
        _say(*_ben, QStringLiteral("hi"));
        _say(*_cleo, QStringLiteral("yo"));
    }

    void markedRowsAndTitle()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 700);
        QVERIFY(ui.window);
        // Both rows and the end of loading are awaited first; otherwise an empty badge list would
        // pass before anything arrived.
        QTRY_COMPARE(ui.home->conversations()->rowCount(), 2);
        QTRY_VERIFY(!ui.state->loading());
        // What was there on the first visit counts as seen.
        QCOMPARE(badges(ui.find("homeSidebar")), QList<int>{});
        QCOMPARE(ui.window->title(), QStringLiteral("Parlo"));

        _say(*_ben, QStringLiteral("one"));
        _say(*_ben, QStringLiteral("two"));
        _say(*_cleo, QStringLiteral("three"));
        // The refresh is awaited so the three new messages are in the state before the marks are
        // read.
        await(ui.state->refresh());
        QTRY_COMPARE(badges(ui.find("homeSidebar")).size(), 2);
        QList<int> counts = badges(ui.find("homeSidebar"));
        // Row order is not fixed, so the counts are sorted: ben has 2 and cleo 1, giving {1, 2}.
        std::sort(counts.begin(), counts.end());
        QCOMPARE(counts, (QList<int>{1, 2}));
        // The title counts conversations with unread messages (2), not the messages themselves
        // (3).
        QCOMPARE(ui.window->title(), QStringLiteral("(2) Parlo"));

        // Opening ben's conversation clears his mark, leaving only cleo's 1 and "(1)" in the
        // title.
        ui.home->selectByUsername(QStringLiteral("ben"));
        QTRY_COMPARE(badges(ui.find("homeSidebar")), QList<int>{1});
        QCOMPARE(ui.window->title(), QStringLiteral("(1) Parlo"));

        // The compact list shows the same marks.
        ui.window->setWidth(500);
        QTRY_VERIFY(ui.shown("homeCompact"));
        QTRY_COMPARE(badges(ui.find("homeCompact")), QList<int>{1});
    }
};

QTEST_MAIN(UnreadBadgeTest)
#include "tst_unread_badge.moc"
