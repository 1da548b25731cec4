// SPDX-License-Identifier: GPL-3.0-or-later
// What a user sees when a friend's key changes, in the home screen as the gate shows
// it: the mark on the conversation row, the banner above the input row, the question
// before the first send, the safety number with its QR code, and "我知道了".

#include "crypto/base64.h"
#include "crypto/primitives.h"
#include "crypto/safety_number.h"
#include "home_window.h"
#include "qml_warnings.h"
#include "screens/chat/chat_view_state.h"
#include "server_key_swap.h"
#include "server_process.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

class TrustViewsTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("invite-ann"), QStringLiteral("invite-ben")}};
    std::unique_ptr<SignedInClient> _ann, _ben;

    static bool visibleItem(const HomeWindow &ui, const char *name)
    {
        return anyItem(ui.window->contentItem(), [name](QQuickItem *item) {
            return item->objectName() == QLatin1String(name) && item->isVisible();
        });
    }
    // The shown item of that name: a dialog's buttons are there only while it is open.
    static QQuickItem *shownItem(const HomeWindow &ui, const char *name)
    {
        QQuickItem *found = nullptr;
        anyItem(ui.window->contentItem(), [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                found = item;
            return found != nullptr;
        });
        return found;
    }
    static bool press(const HomeWindow &ui, const char *name)
    {
        QQuickItem *item = shownItem(ui, name);
        return item && QMetaObject::invokeMethod(item, "clicked");
    }
    // A left click on the middle of the shown item of that name.
    static bool click(const HomeWindow &ui, const char *name)
    {
        QQuickItem *item = shownItem(ui, name);
        if (!item)
            return false;
        QTest::mouseClick(ui.window.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }

private slots:
    void init() { failOnQmlWarnings(); }

    void initTestCase()
    {
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        _ann = std::make_unique<SignedInClient>(_server.baseUrl());
        _ann->registerAccount(QStringLiteral("ann"), QStringLiteral("invite-ann"));
        _ben = std::make_unique<SignedInClient>(_server.baseUrl());
        _ben->registerAccount(QStringLiteral("ben"), QStringLiteral("invite-ben"));
        await(_ann->messaging().addFriend(QStringLiteral("ben")));
        await(_ben->messaging().sendText(_ann->id(), QStringLiteral("hi"), _ann->publicKey(), std::nullopt,
                                         std::nullopt));
    }

    void keyChangeFromWarningToAcceptance()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 1000);
        QVERIFY(ui.window);
        QTRY_VERIFY(ui.home->conversations()->rowCount() > 0 && !ui.state->loading());
        ui.home->selectByUsername(QStringLiteral("ben"));
        QTRY_VERIFY(ui.shown("embeddedChat"));
        QVERIFY(!visibleItem(ui, "keyChangeBanner"));
        QVERIFY(!visibleItem(ui, "keyChangedMark"));

        const QByteArray swapped = crypto::x25519PublicKey(crypto::clampPrivateKey(crypto::randomBytes(32)));
        QVERIFY(swapKeyOnServer(_server.dataDir(), _ben->id(), encodeBase64(swapped)));
        await(ui.state->refresh());
        QTRY_VERIFY(visibleItem(ui, "keyChangedMark"));
        QTRY_VERIFY(visibleItem(ui, "keyChangeBanner"));

        // The safety number shown is that of the new key, in digits and in the QR code.
        QVERIFY(press(ui, "showSafetyNumber"));
        QTRY_VERIFY(shownItem(ui, "safetyQr"));
        const QString expected =
            safetyNumber({_ann->id(), _ann->session.keyPair.publicKey}, {_ben->id(), swapped});
        QQuickItem *qr = shownItem(ui, "safetyQr");
        QVERIFY(qr);
        QCOMPARE(qr->property("text").toString(), expected);
        QVERIFY(qr->property("modulesPerSide").toInt() > 0);
        QVERIFY(press(ui, "close"));
        QTRY_VERIFY(!shownItem(ui, "safetyQr"));

        // The first send asks; "仍然发送" sends it.
        ChatViewState *chat =
            ui.find(QStringLiteral("embeddedChat"))->property("chatState").value<ChatViewState *>();
        QVERIFY(chat);
        const qsizetype before = chat->messages()->messages().size();
        chat->composer()->setText(QStringLiteral("are you there?"));
        QVERIFY(press(ui, "sendButton"));
        QTRY_VERIFY(shownItem(ui, "confirmText"));
        QCOMPARE(shownItem(ui, "confirmText")->property("text").toString(),
                 QStringLiteral("对方的安全密钥已变化，仍要发送吗？"));
        QCOMPARE(chat->messages()->messages().size(), before);
        QVERIFY(press(ui, "confirm"));
        QTRY_COMPARE(chat->messages()->messages().size(), before + 1);

        // "我知道了" pins the new key: the banner and the mark go.
        QVERIFY(press(ui, "acknowledgeKeyChange"));
        QTRY_VERIFY(!visibleItem(ui, "keyChangeBanner"));
        QTRY_VERIFY(!visibleItem(ui, "keyChangedMark"));
    }

    // Nothing reloads the lists after this swap: the open chat finds it out itself.
    void aSwapIsCaughtBeforeTheNextSend()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 1000);
        QVERIFY(ui.window);
        QTRY_VERIFY(ui.home->conversations()->rowCount() > 0 && !ui.state->loading());
        ui.home->selectByUsername(QStringLiteral("ben"));
        QTRY_VERIFY(ui.shown("embeddedChat"));
        ChatViewState *chat =
            ui.find(QStringLiteral("embeddedChat"))->property("chatState").value<ChatViewState *>();
        QVERIFY(chat);
        QTRY_VERIFY(!chat->history()->initialLoading());
        QVERIFY(!visibleItem(ui, "keyChangeBanner"));

        const QByteArray swapped = crypto::x25519PublicKey(crypto::clampPrivateKey(crypto::randomBytes(32)));
        QVERIFY(swapKeyOnServer(_server.dataDir(), _ben->id(), encodeBase64(swapped)));
        const qsizetype before = chat->messages()->messages().size();
        chat->composer()->setText(QStringLiteral("still there?"));
        QVERIFY(press(ui, "sendButton"));
        QTRY_VERIFY(shownItem(ui, "confirmText"));
        QTRY_VERIFY(visibleItem(ui, "keyChangeBanner"));
        QCOMPARE(chat->messages()->messages().size(), before);
        // The question holds the text; "取消" gives it back to the field.
        QVERIFY(chat->composer()->text().isEmpty());
        QVERIFY(press(ui, "cancel"));
        QTRY_VERIFY(!shownItem(ui, "confirmText"));
        QCOMPARE(chat->composer()->text(), QStringLiteral("still there?"));

        // A message forwarded to that friend meets the same question.
        const Message hi = chat->messages()->messages().constFirst();
        chat->actions()->forward(double(hi.id), ForwardTarget{_ben->id(), QStringLiteral("ben"), {}, {}});
        QTRY_VERIFY(shownItem(ui, "confirmText"));
        QVERIFY(press(ui, "cancel"));
        QTRY_VERIFY(!shownItem(ui, "confirmText"));
        QCOMPARE(chat->messages()->messages().size(), before);
    }

    // The shield in the chat's header looks different, and says so, for a key not
    // compared yet, one compared, and one that changed since.
    void headerShieldTellsTheKeyState()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 1000);
        QVERIFY(ui.window);
        QTRY_VERIFY(ui.home->conversations()->rowCount() > 0 && !ui.state->loading());
        ui.home->selectByUsername(QStringLiteral("ben"));
        QTRY_VERIFY(ui.shown("embeddedChat"));
        QQuickItem *shield = shownItem(ui, "safetyNumberButton");
        QVERIFY(shield);
        using Look = std::pair<QString, QString>;
        const auto look = [shield] {
            return Look(shield->property("iconName").toString(), shield->property("tip").toString());
        };
        const Look unverified{QStringLiteral("shield"), QStringLiteral("安全码：未核对")};
        const Look verified{QStringLiteral("verified_user"), QStringLiteral("安全码：已核对")};
        const Look changed{QStringLiteral("gpp_maybe"), QStringLiteral("安全码：对方的安全密钥已变化")};
        QTRY_COMPARE(look(), unverified);

        QVERIFY(click(ui, "safetyNumberButton"));
        QTRY_VERIFY(shownItem(ui, "markVerified"));
        // A person's pause before a click in a dialog that just opened: it takes none while it opens.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QVERIFY(click(ui, "markVerified"));
        QTRY_COMPARE(look(), verified);
        QVERIFY(click(ui, "close"));
        QTRY_VERIFY(!shownItem(ui, "safetyQr"));

        const QByteArray swapped = crypto::x25519PublicKey(crypto::clampPrivateKey(crypto::randomBytes(32)));
        QVERIFY(swapKeyOnServer(_server.dataDir(), _ben->id(), encodeBase64(swapped)));
        await(ui.state->refresh());
        QTRY_COMPARE(look(), changed);
        // "我知道了" pins the new key, which nobody has compared yet.
        QVERIFY(click(ui, "acknowledgeKeyChange"));
        QTRY_COMPARE(look(), unverified);
    }
};

QTEST_MAIN(TrustViewsTest)
#include "tst_trust_views.moc"
