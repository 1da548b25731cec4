// SPDX-License-Identifier: GPL-3.0-or-later
// When a message from a friend becomes a desktop notification, against the real
// server: type-only bodies, one notification per friend, none for the
// conversation on screen in the focused window, for own messages or when turned
// off, and a click that brings up the window with the conversation.

#include "coro_test.h"
#include "fake_notification_sink.h"
#include "screens/home/home_screen_state.h"
#include "server_process.h"
#include "signed_in_client.h"
#include "state/message_notices.h"

#include <QSignalSpy>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

class MessageNoticesTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("i-ann"), QStringLiteral("i-ben"), QStringLiteral("i-cleo"),
                           QStringLiteral("i-dora")}};
    std::unique_ptr<SignedInClient> _ann, _annLaptop, _ben, _cleo, _dora;
    FakeNotificationSink _sink;
    bool _active = false;
    int _raised = 0;
    std::unique_ptr<MessageNotices> _notices;

    std::unique_ptr<SignedInClient> _account(const QString &name)
    {
        auto client = std::make_unique<SignedInClient>(_server.baseUrl());
        client->registerAccount(name, QStringLiteral("i-") + name);
        return client;
    }
    // Sends, then waits until Ann's app has received the message's event.
    void _deliver(QCoro::Task<Message> sending)
    {
        QSignalSpy events(&_ann->state.realtime(), &RealtimeLink::eventReceived);
        await(std::move(sending));
        QTRY_VERIFY(!events.isEmpty());
    }
    void _text(const SignedInClient &from, const QString &text)
    {
        _deliver(from.messaging().sendText(_ann->id(), text, _ann->publicKey(), std::nullopt, std::nullopt));
    }
    DesktopNotice _notice(const SignedInClient &from, const QString &title, const QString &body) const
    {
        return {MessageNotices::keyFor(from.id()), title, body};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        _ann = std::make_unique<SignedInClient>(_server.baseUrl(), std::nullopt, true);
        _ann->registerAccount(QStringLiteral("ann"), QStringLiteral("i-ann"));
        _ben = _account(QStringLiteral("ben"));
        _cleo = _account(QStringLiteral("cleo"));
        _dora = _account(QStringLiteral("dora"));
        _annLaptop = std::make_unique<SignedInClient>(_server.baseUrl());
        _annLaptop->login(QStringLiteral("ann"));
        await(_ann->messaging().addFriend(QStringLiteral("ben")));
        await(_ann->messaging().addFriend(QStringLiteral("cleo")));
        await(_ben->state.updateProfile(QStringLiteral("Benjamin 本")));
        // Once the first message has come through, Ann's connection is up.
        _text(*_ben, QStringLiteral("warm-up"));
        await(_ann->state.refresh());
        _notices = std::make_unique<MessageNotices>(
            _ann->state, _sink, WindowFocus{[this] { return _active; }, [this] { ++_raised; }});
    }

    void init()
    {
        _sink.shown.clear();
        _active = false;
    }

    void bodiesNameTheKindOnly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("burn");
        QTest::addColumn<QString>("body");
        QTest::newRow("text") << "text" << false << "文本消息";
        QTest::newRow("picture") << "image" << false << "[图片]";
        QTest::newRow("file") << "file" << false << "[文件]";
        QTest::newRow("burn after reading") << "text" << true << "阅后即焚消息";
    }
    void bodiesNameTheKindOnly()
    {
        QFETCH(QString, type);
        QFETCH(bool, burn);
        QFETCH(QString, body);
        if (type == QLatin1String("text"))
            _deliver(_ben->messaging().sendText(_ann->id(), QStringLiteral("meet at 5"), _ann->publicKey(),
                                                std::nullopt, std::nullopt, burn));
        else
            _deliver(_ben->messaging().sendFileMessage(QStringLiteral("secret-plan.png"),
                                                       QStringLiteral("{}"), _ann->id(), std::nullopt,
                                                       std::nullopt, type));
        QCOMPARE(_sink.shown, QList{_notice(*_ben, QStringLiteral("Benjamin 本"), body)});
    }

    void oneNotificationPerFriend()
    {
        _text(*_ben, QStringLiteral("one"));
        _text(*_cleo, QStringLiteral("hello"));
        _text(*_ben, QStringLiteral("two"));
        const DesktopNotice fromBen =
            _notice(*_ben, QStringLiteral("Benjamin 本"), QStringLiteral("文本消息"));
        const DesktopNotice fromCleo = _notice(*_cleo, QStringLiteral("cleo"), QStringLiteral("文本消息"));
        // Ben's second message updates his notification: the same key.
        QCOMPARE(_sink.shown, (QList{fromBen, fromCleo, fromBen}));
    }

    void noneForTheConversationOnScreenInTheFocusedWindow()
    {
        const int onScreen = _ann->state.openChats().add(_ben->id(), [] { return true; });
        _active = true;
        _text(*_ben, QStringLiteral("seen at once"));
        QVERIFY(_sink.shown.isEmpty());
        _text(*_cleo, QStringLiteral("another conversation"));
        QCOMPARE(_sink.shown.size(), 1);
        QCOMPARE(_sink.shown.last().key, MessageNotices::keyFor(_cleo->id()));

        // The same conversation with the window in the background.
        _active = false;
        _text(*_ben, QStringLiteral("are you there?"));
        QCOMPARE(_sink.shown.size(), 2);
        QCOMPARE(_sink.shown.last().key, MessageNotices::keyFor(_ben->id()));
        _ann->state.openChats().remove(onScreen);
    }

    void noneForOwnMessages()
    {
        _deliver(_annLaptop->messaging().sendText(_ben->id(), QStringLiteral("from my laptop"),
                                                  _ben->publicKey(), std::nullopt, std::nullopt));
        QVERIFY(_sink.shown.isEmpty());
    }

    void noneWhenTurnedOff()
    {
        await(_ann->state.setMessageNotifications(false));
        _text(*_ben, QStringLiteral("quiet"));
        QVERIFY(_sink.shown.isEmpty());
        await(_ann->state.setMessageNotifications(true));
        _text(*_ben, QStringLiteral("loud"));
        QCOMPARE(_sink.shown.size(), 1);
    }

    void aNewFriendIsNamedOnceTheListsKnowThem()
    {
        await(_dora->messaging().addFriend(QStringLiteral("ann")));
        _text(*_dora, QStringLiteral("hi, I'm new"));
        QTRY_COMPARE(_sink.shown, QList{_notice(*_dora, QStringLiteral("dora"), QStringLiteral("文本消息"))});
    }

    void clickBringsUpTheConversation()
    {
        HomeScreenState home;
        home.setAppState(&_ann->state);
        home.setWidth(HomeScreenState::wideFrom);
        const int raised = _raised;
        _sink.click(MessageNotices::keyFor(_ben->id()));
        QCOMPARE(_raised, raised + 1);
        QCOMPARE(home.selection().peerId, std::optional(_ben->id()));

        // Compact: the conversation opens as a page.
        home.setWidth(500);
        QSignalSpy pages(&home, &HomeScreenState::chatPageRequested);
        _sink.click(MessageNotices::keyFor(_cleo->id()));
        QCOMPARE(pages.size(), 1);
        QCOMPARE(qint64(pages.last().at(0).toDouble()), _cleo->id());
        QCOMPARE(pages.last().at(1).toString(), QStringLiteral("cleo"));

        // Not a notification of ours.
        _sink.click(QStringLiteral("something-else"));
        QCOMPARE(_raised, raised + 2);
    }
};

QTEST_MAIN(MessageNoticesTest)
#include "tst_message_notices.moc"
