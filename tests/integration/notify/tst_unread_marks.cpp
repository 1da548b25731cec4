// SPDX-License-Identifier: GPL-3.0-or-later
// Unread marks against the real server: what marks a conversation and with
// which count, what clears it, the window title, and marks kept across runs.

#include "coro_test.h"
#include "screens/chat/chat_view_state.h"
#include "screens/home/home_screen_state.h"
#include "screens/home/window_title.h"
#include "server_process.h"
#include "signed_in_client.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QQuickItem>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

QCoro::Task<> sendText(const SignedInClient *from, const SignedInClient *to, QString text)
{
    co_await from->messaging().sendText(to->id(), std::move(text), to->publicKey(), std::nullopt,
                                        std::nullopt);
}

int unreadOf(const ConversationListModel &model, qint64 peerId)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.conversationAt(row).peerId == peerId)
            return model.index(row).data(ConversationListModel::UnreadCountRole).toInt();
    }
    return -1;
}

} // namespace

class UnreadMarksTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("i-ann"), QStringLiteral("i-ben"), QStringLiteral("i-cleo")}};
    std::unique_ptr<SignedInClient> _ann, _annLaptop, _ben, _cleo;
    std::unique_ptr<HomeScreenState> _home;
    std::unique_ptr<QAbstractItemModelTester> _tester;
    WindowTitle _title;

    std::unique_ptr<SignedInClient> _account(const QString &name)
    {
        auto client = std::make_unique<SignedInClient>(_server.baseUrl());
        client->registerAccount(name, QStringLiteral("i-") + name);
        return client;
    }
    const UnreadBook &_book() const { return _ann->state.unread(); }
    // A chat view on Ann's conversation with `peer`, as the home screen opens it.
    std::unique_ptr<ChatViewState> _chatWith(const SignedInClient &peer, QQuickItem *view = nullptr)
    {
        auto chat = std::make_unique<ChatViewState>();
        chat->setAppState(&_ann->state);
        chat->setPeerId(double(peer.id()));
        chat->setPeerPublicKey(peer.publicKey());
        chat->setView(view);
        chat->open();
        return chat;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        _ann = _account(QStringLiteral("ann"));
        _ben = _account(QStringLiteral("ben"));
        _cleo = _account(QStringLiteral("cleo"));
        _annLaptop = std::make_unique<SignedInClient>(_server.baseUrl());
        _annLaptop->login(QStringLiteral("ann"));
        await(_ann->messaging().addFriend(QStringLiteral("ben")));
        await(_ann->messaging().addFriend(QStringLiteral("cleo")));
        await(sendText(_ben.get(), _ann.get(), QStringLiteral("sent before this installation knew ann")));

        _home = std::make_unique<HomeScreenState>();
        _tester = std::make_unique<QAbstractItemModelTester>(
            _home->conversations(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        _home->setAppState(&_ann->state);
        _title.setAppState(&_ann->state);
    }

    void firstListHereCountsAsSeen()
    {
        await(_ann->state.refresh());
        QCOMPARE(_book().count(_ben->id()), 0);
        QCOMPARE(_book().unreadConversations(), 0);
        QCOMPARE(_title.text(), QStringLiteral("Parlo"));
        QVERIFY(QFile::exists(_ann->preferencesFolder() +
                              QStringLiteral("/accounts/%1/unread.json").arg(_ann->id())));
    }

    void newMessagesMarkWithTheirCount()
    {
        await(sendText(_ben.get(), _ann.get(), QStringLiteral("one")));
        await(sendText(_ben.get(), _ann.get(), QStringLiteral("two")));
        await(_ben->messaging().sendFileMessage(QStringLiteral("plan.pdf"), QStringLiteral("{}"), _ann->id(),
                                                std::nullopt, std::nullopt, QStringLiteral("file")));
        await(_ann->state.refresh());
        QTRY_COMPARE(_book().count(_ben->id()), 3);
        QCOMPARE(unreadOf(*_home->conversations(), _ben->id()), 3);
        QCOMPARE(unreadOf(*_home->conversations(), _cleo->id()), 0); // a friend who has written nothing
        QCOMPARE(_book().unreadConversations(), 1);
        QCOMPARE(_title.text(), QStringLiteral("(1) Parlo"));
    }

    void ownMessagesDoNotCount()
    {
        await(sendText(_cleo.get(), _ann.get(), QStringLiteral("lunch?")));
        // Ann answers from her laptop: her own message is newer, but only Cleo's counts.
        await(_annLaptop->messaging().sendText(_cleo->id(), QStringLiteral("yes"), _cleo->publicKey(),
                                               std::nullopt, std::nullopt));
        await(_ann->state.refresh());
        QTRY_COMPARE(_book().count(_cleo->id()), 1);
        QCOMPARE(unreadOf(*_home->conversations(), _cleo->id()), 1);
        QCOMPARE(_title.text(), QStringLiteral("(2) Parlo"));
    }

    void openingClearsTheMark()
    {
        auto chat = _chatWith(*_ben);
        QCOMPARE(_book().count(_ben->id()), 0);
        QCOMPARE(unreadOf(*_home->conversations(), _ben->id()), 0);
        QCOMPARE(_title.text(), QStringLiteral("(1) Parlo"));

        // What arrives while it is open is seen.
        await(sendText(_ben.get(), _ann.get(), QStringLiteral("still there?")));
        await(_ann->state.refresh());
        QCOMPARE(_book().count(_ben->id()), 0);

        chat.reset();
        await(sendText(_ben.get(), _ann.get(), QStringLiteral("bye")));
        await(_ann->state.refresh());
        QTRY_COMPARE(_book().count(_ben->id()), 1);
    }

    void aHiddenViewDoesNotClear()
    {
        QQuickItem view;
        view.setVisible(false);
        auto chat = _chatWith(*_ben, &view);
        QCOMPARE(_book().count(_ben->id()), 1);
        view.setVisible(true);
        QCOMPARE(_book().count(_ben->id()), 0);
        QCOMPARE(_title.text(), QStringLiteral("(1) Parlo"));
    }

    void marksOutliveTheRun()
    {
        await(sendText(_ben.get(), _ann.get(), QStringLiteral("are you back?")));
        AppState again(
            StorageLocation{_ann->preferencesFolder(), false},
            AppStateOptions{.serverBaseUrl = _server.baseUrl(), .lan = std::nullopt, .realtime = false});
        await(again.loadSettings());
        QVERIFY(await(again.restoreSession()));
        await(again.refresh());
        QTRY_COMPARE(again.unread().count(_ben->id()), 1);
        QTRY_COMPARE(again.unread().count(_cleo->id()), 1);
        QCOMPARE(again.unread().unreadConversations(), 2);

        await(again.logout());
        QCOMPARE(again.unread().unreadConversations(), 0);
    }
};

QTEST_MAIN(UnreadMarksTest)
#include "tst_unread_marks.moc"
