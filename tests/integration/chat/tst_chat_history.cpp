// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "screens/chat/chat_history.h"
#include "screens/chat/chat_search.h"
#include "screens/chat/chat_view_state.h"
#include "server_process.h"
#include "signed_in_client.h"
#include "tcp_proxy.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

ChatPeer friendPeer(const SignedInClient &peer)
{
    // Builds the peer as a friend with its username and public key, leaving the optional field
    // empty.
    return ChatPeer{peer.id(), peer.session.username, peer.publicKey(), false, std::nullopt};
}

// The history part of one open chat, on its own, counting the loads it starts.
struct OpenHistory {
    ChatContext context;
    // Declared after context, so the history is built on an already constructed context.
    ChatHistory history{context};
    // The tester checks the message model's consistency on every change and reports faults as test
    // failures.
    QAbstractItemModelTester tester{&context.messages,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};
    // This counts each change of loading to true, which is one per load started.
    int loads = 0;

    OpenHistory(AppState &app, ChatPeer peer)
    {
        context.app = &app;
        context.peer = std::move(peer);
        context.open = true;
        // The connection has no context object; it lives exactly as long as history, which is a
        // member of the same struct.
        QObject::connect(&history, &ChatHistory::loadingChanged, [this] {
            if (history.loading())
                ++loads;
        });
        history.open();
    }
    // The chat is idle only when neither a load nor the initial load is in progress.
    bool idle() const { return !history.loading() && !history.initialLoading(); }
    QList<qint64> ids() const
    {
        QList<qint64> held;
        for (const Message &m : context.messages.messages())
            held << m.id;
        return held;
    }
    QStringList texts() const
    {
        QStringList shown;
        for (const Message &m : context.messages.messages())
            shown << context.messages.decryptedText(m.id);
        return shown;
    }
};

// Longer than the event coalescing, so that a load it would start has started.
void waitPastCoalescing()
{
    // Three coalescing delays are long enough that a load triggered by earlier events has already
    // begun.
    QTest::qWait(int(ChatHistory::reloadDelay.count()) * 3);
}

} // namespace

class ChatHistoryTest : public QObject {
    Q_OBJECT

    QTemporaryDir _serverData;
    std::unique_ptr<ServerProcess> _server;
    // These are clients shared by the test functions; _aliceLaptop is a second device of alice.
    std::unique_ptr<SignedInClient> _alice, _aliceLaptop, _bob, _carol, _dave, _erin, _fred;
    // The messages between erin and fred, oldest first.
    QList<qint64> _long;

    std::unique_ptr<SignedInClient> _account(const QString &name, const QString &invite)
    {
        auto client = std::make_unique<SignedInClient>(_server->baseUrl());
        client->registerAccount(name, invite);
        return client;
    }
    // Returns the message as the server stored it, so its id can be compared with what the history
    // holds.
    Message _send(SignedInClient &from, const SignedInClient &to, const QString &text, bool burnAfter = false)
    {
        return await(from.messaging().sendText(to.id(), text, to.publicKey(), from.state.deviceId(),
                                               std::nullopt, burnAfter));
    }

private slots:
    void initTestCase()
    {
        // The server keeps its data in _serverData, which is declared before _server and so is
        // destroyed after it.
        _server = std::make_unique<ServerProcess>(QStringList{"I1", "I2", "I3", "I4", "I5", "I6"},
                                                  _serverData.path());
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = _account("alice", "I1");
        _bob = _account("bob", "I2");
        _carol = _account("carol", "I3");
        _dave = _account("dave", "I4");
        _aliceLaptop = std::make_unique<SignedInClient>(_server->baseUrl());
        // A second login as alice gives her a second device id, for the own-device chat.
        _aliceLaptop->login("alice");
        await(_alice->messaging().addFriend("bob"));
        await(_carol->messaging().addFriend("dave"));
        await(_bob->messaging().addFriend("dave"));
        _erin = _account("erin", "I5");
        _fred = _account("fred", "I6");
        await(_erin->messaging().addFriend("fred"));
        // Words to find among the fillers: one in each of the three older pages, one in
        // the newest page, and one in a burn-after-read text that erin has not opened.
        const QHash<int, QString> findable{{10, QStringLiteral("Say ＨＥＬＬＯ to 今天的天气")},
                                           {120, QStringLiteral("no greeting here")},
                                           {200, QStringLiteral("hello again, 天气 fine")},
                                           {340, QStringLiteral("HELLO newest")},
                                           {345, QStringLiteral("hello secret words")}};
        // Even i are sent from erin to fred and odd i from fred to erin, so i = 345 is a
        // burn-after-read text from fred that erin receives; _long gets the ids in send order.
        for (int i = 0; i < 350; ++i) {
            SignedInClient &from = i % 2 ? *_fred : *_erin;
            _long << _send(from, i % 2 ? *_erin : *_fred, findable.value(i, QStringLiteral("e%1").arg(i)),
                           i == 345)
                         .id;
        }
    }

    void opensOnNoMessages()
    {
        ChatViewState view;
        view.setAppState(&_alice->state);
        view.setPeerId(double(_carol->id()));
        view.setPeerPublicKey(_carol->publicKey());
        // The body shows loading until the chat is opened.
        QCOMPARE(view.body(), ChatViewState::Loading);
        view.open();
        QTRY_COMPARE(view.body(), ChatViewState::Empty);

        // An upload in progress is a row: the list shows, not the empty state.
        view.messages()->addPending({-1, QStringLiteral("a.pdf"), 3, false, 0});
        // The pending upload counts as a row, so the body switches to the list.
        QCOMPARE(view.body(), ChatViewState::List);
    }

    void opensOnOneMessage()
    {
        const Message sent = _send(*_dave, *_bob, QStringLiteral("早上好"));
        OpenHistory chat(_bob->state, friendPeer(*_dave));
        chat.history.load();
        // The one text shows after the load, with no load error.
        QTRY_COMPARE(chat.texts(), QStringList({"早上好"}));
        QCOMPARE(chat.context.messages.messages().first().id, sent.id);
        QCOMPARE(chat.history.loadError(), QString());
    }

    void opensOnManyMessagesNewestPageAscending()
    {
        QStringList sent;
        for (int i = 0; i < 150; ++i) {
            sent << QStringLiteral("m%1").arg(i);
            // Sends 150 texts that alternate between alice and bob, oldest first.
            _send(i % 2 ? *_alice : *_bob, i % 2 ? *_bob : *_alice, sent.last());
        }
        OpenHistory chat(_alice->state, friendPeer(*_bob));
        QSignalSpy published(&chat.context.messages, &QAbstractItemModel::dataChanged);
        chat.history.load();
        // Only the newest page of 100 is held, so the first 50 texts are missing.
        QTRY_COMPARE(chat.texts(), sent.mid(50));
        // Texts arrive in batches of eight, not one redraw each.
        QCOMPARE(published.count(), (100 + ChatHistory::decryptBatch - 1) / ChatHistory::decryptBatch);
        const QList<Message> &held = chat.context.messages.messages();
        QVERIFY(std::is_sorted(held.cbegin(), held.cend(),
                               [](const Message &a, const Message &b) { return a.id < b.id; }));
    }

    void reloadKeepsDroppedMessagesAndShowsRecalls()
    {
        const Message burnable = _send(*_carol, *_dave, QStringLiteral("once"), true);
        const Message recalled = _send(*_carol, *_dave, QStringLiteral("oops"));
        OpenHistory chat(_dave->state, friendPeer(*_carol));
        chat.history.load();
        QTRY_COMPARE(chat.texts(), QStringList({"once", "oops"}));

        // Dave burns the read-once text and carol recalls the other before the reload.
        await(_dave->messaging().burn(burnable.id));
        await(_carol->messaging().recall(recalled.id));
        chat.history.load();
        // The second load must run, so the count reaches two.
        QTRY_COMPARE(chat.loads, 2);
        QTRY_VERIFY(chat.idle());
        const QList<Message> &held = chat.context.messages.messages();
        // The burned message is still held from the first load, and the recalled one stays as a
        // row marked recalled.
        QCOMPARE(held.size(), 2);
        QCOMPARE(held[0].id, burnable.id);
        QVERIFY(held[1].isRecalled());
        // The recalled row shows the recall notice in place of its text.
        QCOMPARE(chat.context.messages.index(0).data(MessageListModel::TextRole).toString(),
                 QStringLiteral("消息已撤回"));
    }

    void chatEventsReloadTheirConversationOnce()
    {
        OpenHistory chat(_carol->state, friendPeer(*_dave));
        chat.history.load();
        QTRY_VERIFY(chat.idle());
        QCOMPARE(chat.loads, 1);

        // An event for another conversation (bob's) starts no load.
        emit _carol->state.chatEvents(_bob->id());
        waitPastCoalescing();
        QCOMPARE(chat.loads, 1);

        // An event with -1 reloads this chat as well.
        emit _carol->state.chatEvents(-1);
        QTRY_COMPARE(chat.loads, 2);

        // Five events for this chat in a row coalesce into a single reload.
        for (int i = 0; i < 5; ++i)
            emit _carol->state.chatEvents(_dave->id());
        QTRY_COMPARE(chat.loads, 3);
        waitPastCoalescing();
        QCOMPARE(chat.loads, 3);
    }

    void loadsAskedDuringALoadGiveExactlyOneMore()
    {
        OpenHistory chat(_carol->state, friendPeer(*_dave));
        // Four loads are asked for at once: the first runs, and the other three collapse into one
        // more.
        for (int i = 0; i < 4; ++i)
            chat.history.load();
        QTRY_COMPARE(chat.loads, 2);
        QTRY_VERIFY(chat.idle());
        waitPastCoalescing();
        QCOMPARE(chat.loads, 2);
    }

    void closingDuringALoadChangesNothing()
    {
        OpenHistory chat(_carol->state, friendPeer(*_dave));
        QSignalSpy inserted(&chat.context.messages, &QAbstractItemModel::rowsInserted);
        QSignalSpy initial(&chat.history, &ChatHistory::initialLoadingChanged);
        chat.history.load();
        // The chat is marked closed and closed while its first load is still out.
        chat.context.open = false;
        chat.history.close();
        QTRY_VERIFY(!chat.history.loading());
        waitPastCoalescing();
        // The late reply inserts no rows and never ends the initial loading.
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(initial.count(), 0);
        QVERIFY(chat.history.initialLoading());
        QCOMPARE(chat.history.loadError(), QString());
    }

    void probeLoadsOnlyWhenTheServerHasNewer()
    {
        OpenHistory chat(_carol->state, friendPeer(*_dave));
        // Before the first load there is nothing to compare with, so no load starts.
        await(chat.history.syncIfNewer()); // before the first load: nothing
        QCOMPARE(chat.loads, 0);
        chat.history.load();
        QTRY_VERIFY(chat.idle());
        // With nothing newer on the server, the probe starts no load.
        await(chat.history.syncIfNewer());
        QCOMPARE(chat.loads, 1);

        _send(*_dave, *_carol, QStringLiteral("news"));
        // A new message from dave makes the probe start a load.
        await(chat.history.syncIfNewer());
        QCOMPARE(chat.loads, 2);
        QTRY_COMPARE(chat.texts().last(), QStringLiteral("news"));
    }

    void scrollsBackPageByPageToTheFirstMessage()
    {
        OpenHistory chat(_erin->state, friendPeer(*_fred));
        QSignalSpy asked(&chat.history, &ChatHistory::loadingEarlierChanged);
        // With nothing held there is no oldest message to go back from, so no loading state is
        // signalled.
        chat.history.loadEarlier(); // nothing held yet to go back from
        QCOMPARE(asked.count(), 0);
        chat.history.load();
        QTRY_VERIFY(chat.idle());
        // The first load holds the newest 100 of the 350 messages, from index 250 on.
        QCOMPARE(chat.ids(), _long.mid(250));
        QVERIFY(!chat.history.atBeginning());

        // Each page is the hundred before the oldest held: no message twice, none left out.
        for (qsizetype oldest : {150, 50, 0}) {
            QVERIFY(!chat.history.atBeginning());
            chat.history.loadEarlier();
            chat.history.loadEarlier(); // a repeat while one is on its way asks nothing more
            QVERIFY(chat.history.loadingEarlier());
            QTRY_VERIFY(!chat.history.loadingEarlier());
            QCOMPARE(chat.ids(), _long.mid(oldest));
        }
        // Each of the three pages turns loadingEarlier on and then off, giving 6 signals; the
        // repeats added none.
        QCOMPARE(asked.count(), 6);
        QVERIFY(chat.history.atBeginning());
        chat.history.loadEarlier();
        // Once at the beginning, loadEarlier asks nothing.
        QCOMPARE(asked.count(), 6);
        QTRY_COMPARE(chat.texts().first(), QStringLiteral("e0"));
        QTRY_COMPARE(chat.texts().last(), QStringLiteral("e349"));

        // The probe still looks at the newest page, and its load keeps the older ones.
        const Message news = _send(*_fred, *_erin, QStringLiteral("news"));
        await(chat.history.syncIfNewer());
        QTRY_VERIFY(chat.idle());
        // The probe's reload adds the new message and keeps every older page.
        QCOMPARE(chat.ids(), _long + QList<qint64>{news.id});
        // The new message joins _long for the tests that follow.
        _long << news.id;
    }

    void searchStepsThroughOlderPagesAndSkipsHiddenTexts()
    {
        OpenHistory chat(_erin->state, friendPeer(*_fred));
        ChatSearch search(chat.context, chat.history);
        chat.history.load();
        QTRY_VERIFY(chat.idle());
        // This waits until every held text has been decrypted, so the search sees them all.
        QTRY_VERIFY(!chat.texts().contains(QString()));
        const auto at = [&search] { return std::pair(search.current(), qint64(search.currentMessageId())); };

        // The unopened burn-after-read text is not looked into.
        search.setQuery(QStringLiteral("hello"));
        QCOMPARE(search.count(), 1);
        // Among the held page only index 340 matches; 345 is a hidden burn-after-read text.
        QCOMPARE(at(), std::pair(1, _long[340]));
        // Past the oldest match held, older pages load until the next one is found:
        // the next page holds one, the two after it only the last.
        search.older();
        QVERIFY(search.seeking());
        // Index 200 is in the page just older; 120 in the page after that has no match.
        QTRY_COMPARE(at(), std::pair(2, _long[200]));
        QVERIFY(!search.seeking());
        search.older();
        QTRY_COMPARE(at(), std::pair(3, _long[10]));
        // Reaching index 10 loaded every page, down to the first message.
        QCOMPARE(chat.ids().first(), _long.first());
        QCOMPARE(search.count(), 3);
        // In the text of index 10 the match starts after "Say ", at position 4, and the full-width
        // word spans 5 characters, so it matches case-insensitively.
        QCOMPARE(search.currentStart(), 4);
        QCOMPARE(search.currentLength(), 5);
        // The first message's match is the oldest, so no further loading starts.
        search.older(); // the very first: nothing further
        QVERIFY(!search.seeking());
        QCOMPARE(at(), std::pair(3, _long[10]));
        search.newer();
        QCOMPARE(at(), std::pair(2, _long[200]));

        search.setQuery(QStringLiteral("天气"));
        QCOMPARE(search.count(), 2);
        // Both held texts with this word are found, and the newest of them is current.
        QCOMPARE(at(), std::pair(1, _long[200]));

        search.setQuery(QStringLiteral("secret"));
        // The only text with this word is still hidden, so nothing matches.
        QCOMPARE(search.count(), 0);
        QCOMPARE(search.current(), 0);
        chat.context.messages.setRevealed(_long[345]);
        // Revealing the burn-after-read text makes it a match at once.
        QCOMPARE(at(), std::pair(1, _long[345]));
    }

    // Asked for an older match before the chat's first page has come, the search waits for
    // it and then ends: on the newest match, or with none in an empty chat.
    void searchAskedBeforeTheFirstPageEnds_data()
    {
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<int>("count");
        // The alice-carol chat has no messages; the erin-fred chat's newest page holds one match.
        QTest::newRow("no messages") << "alice-carol" << 0;
        QTest::newRow("long chat") << "erin-fred" << 1;
    }

    void searchAskedBeforeTheFirstPageEnds()
    {
        QFETCH(QString, conversation);
        QFETCH(int, count);
        const bool long_ = conversation == "erin-fred";
        OpenHistory chat(long_ ? _erin->state : _alice->state, friendPeer(long_ ? *_fred : *_carol));
        ChatSearch search(chat.context, chat.history);
        // The query and the request for an older match both come before the first page.
        search.setQuery(QStringLiteral("hello"));
        chat.history.load();
        search.older();
        QTRY_VERIFY(chat.idle());
        // The seek must end on its own once the first page arrives.
        QTRY_VERIFY(!search.seeking());
        QCOMPARE(search.count(), count);
        QCOMPARE(search.current(), count ? 1 : 0);
    }

    void aServerThatIgnoresBeforeIdIsAskedOnce()
    {
        // The parameter renamed on its way: the server answers the newest page, as one
        // that does not know it would.
        TcpProxy proxy(quint16(_server->baseUrl().port()));
        int renamed = 0;
        proxy.setRewrite([&renamed](QByteArray bytes) {
            // Every beforeId parameter is counted and renamed, so the server sees none.
            renamed += int(bytes.count("beforeId="));
            return bytes.replace("beforeId=", "ignoreId=");
        });
        // This is a separate erin client that reaches the server only through the proxy.
        SignedInClient erin(proxy.url());
        erin.login("erin");
        OpenHistory chat(erin.state, friendPeer(*_fred));
        chat.history.load();
        QTRY_VERIFY(chat.idle());
        const QList<qint64> newest = chat.ids();
        // A full page is held, so there seems to be more to load.
        QCOMPARE(newest.size(), ChatHistory::pageSize);

        chat.history.loadEarlier();
        // Getting the newest page again instead of an older one, the history marks itself at the
        // beginning.
        QTRY_VERIFY(chat.history.atBeginning());
        QTRY_VERIFY(!chat.history.loadingEarlier());
        QCOMPARE(renamed, 1);
        // The repeated page adds no message twice.
        QCOMPARE(chat.ids(), newest);
        chat.history.loadEarlier();
        QVERIFY(!chat.history.loadingEarlier());
        // At the beginning nothing more is asked, so the count stays at one.
        QCOMPARE(renamed, 1);
    }

    void ownDeviceChatTellsDevicesApart()
    {
        const std::optional<QString> desk = _alice->state.deviceId();
        const std::optional<QString> laptop = _aliceLaptop->state.deviceId();
        QVERIFY(desk && laptop && desk != laptop);
        // Each device sends to alice herself, naming its own device as sender and the other as
        // target.
        await(_alice->messaging().sendText(_alice->id(), "from desk", _alice->publicKey(), desk, laptop));
        await(_aliceLaptop->messaging().sendText(_alice->id(), "from laptop", _alice->publicKey(), laptop,
                                                 desk));

        ChatViewState view;
        view.setAppState(&_alice->state);
        view.setPeerId(double(_alice->id()));
        view.setPeerPublicKey(_alice->publicKey());
        view.setIsOwnDevice(true);
        // The desk's app state shows the chat with the laptop device.
        view.setDeviceId(*laptop);
        view.open();
        QTRY_COMPARE(view.body(), ChatViewState::List);
        const MessageListModel &rows = *view.messages();
        QCOMPARE(rows.count(), 2);
        QTRY_COMPARE(rows.index(0).data(MessageListModel::TextRole).toString(),
                     QStringLiteral("from laptop"));
        // The laptop's text is shown as not mine, and the desk's own text as mine.
        QCOMPARE(rows.index(0).data(MessageListModel::MineRole).toBool(), false);
        QCOMPARE(rows.index(1).data(MessageListModel::TextRole).toString(), QStringLiteral("from desk"));
        QCOMPARE(rows.index(1).data(MessageListModel::MineRole).toBool(), true);
    }

    void failedLoadShowsItsError()
    {
        // A chat with oneself that names no device: the server refuses it.
        ChatViewState view;
        view.setAppState(&_bob->state);
        view.setPeerId(double(_bob->id()));
        view.setPeerPublicKey(_bob->publicKey());
        view.open();
        QTRY_COMPARE(view.body(), ChatViewState::LoadError);
        // The body shows the load error, and its text is not empty.
        QVERIFY(!view.history()->loadError().isEmpty());
    }
};

// One application object for all the test functions of the class.
QTEST_MAIN(ChatHistoryTest)
#include "tst_chat_history.moc"
