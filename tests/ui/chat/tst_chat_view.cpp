// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_state_provider.h"
#include "coro_test.h"
#include "find_item.h"
#include "models/file_metadata.h"
#include "qml_warnings.h"
#include "screens/chat/chat_view_state.h"
#include "server_process.h"
#include "signed_in_client.h"
#include "test_files.h"
#include "test_paths.h"
#include "test_pictures.h"
#include "ui/toast_queue.h"

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace parlo;
using namespace parlo::test;

namespace {

const QString chatView = QStringLiteral(
    "ChatView { objectName: \"chat\"; anchors.fill: parent; peerId: %1; peerName: \"Bob 鲍勃\"; "
    "peerPublicKey: \"%2\" }");
// The view with the window's toasts over it, as the application shows them.
const QString chatViewWithToasts =
    chatView + QStringLiteral("\nToastView { anchors.fill: parent; queue: Toast.queue }");
// The page on a stack, above a first page that stays when it is gone.
const QString chatPage = QStringLiteral(
    "StackView { objectName: \"stack\"; anchors.fill: parent; initialItem: Item {}\n"
    "  Component.onCompleted: push(page)\n"
    "  Component { id: page; ChatPage { peerId: %1; peerName: \"Bob 鲍勃\"; peerPublicKey: \"%2\" } } }");

// The same colour, give or take what a lossy format changes.
bool sameColour(QColor drawn, QColor expected)
{
    return qAbs(drawn.red() - expected.red()) <= 6 && qAbs(drawn.green() - expected.green()) <= 6 &&
           qAbs(drawn.blue() - expected.blue()) <= 6;
}

// Types `text` as a user would into the focused field of `window`.
void typeInto(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// A chat view in a window of its own, over an AppState signed in as `user`.
class ChatWindow {
public:
    // `body` is the window's content; %1 and %2 stand for the peer's id and public key.
    ChatWindow(const QUrl &server, const QString &user, const SignedInClient &peer, const QString &body)
    {
        AppStateProvider::setFactory([server, folder = _prefs.path()] {
            return std::make_unique<AppState>(
                StorageLocation{folder, false},
                AppStateOptions{.serverBaseUrl = server, .lan = std::nullopt, .realtime = false});
        });
        engine.addImportPath(binDir() + QStringLiteral("/data"));
        // Signed in before the view opens: the module is loaded first to reach its AppState.
        QQmlComponent module(&engine);
        module.setData("import QtQml\nimport Parlo\nQtObject {}", QUrl());
        std::unique_ptr<QObject>(module.create());
        AppState *app = state();
        await(app->loadSettings());
        app->onAuthenticated(await(app->authService().login(user, testPassword), std::chrono::seconds(60)));

        QQmlComponent component(&engine);
        component.setData((QStringLiteral("import QtQuick\nimport QtQuick.Controls.Basic\nimport Parlo\n"
                                          "Window { width: 420; height: 560\n") +
                           body.arg(peer.id()).arg(peer.publicKey()) + u'}')
                              .toUtf8(),
                          QUrl::fromLocalFile(QStringLiteral("chat.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning() << component.errorString();
        else
            window->show();
    }

    AppState *state()
    {
        return engine.singletonInstance<AppStateProvider *>(qmlTypeId("Parlo", 1, 0, "AppStateProvider"))
            ->state();
    }
    QQuickItem *find(const char *name) const
    {
        return window->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    // Built and visible: what is rarely shown is built only while it shows.
    bool shown(const char *name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // The point `at` of `item` in the window; its middle by default.
    static QPoint pointOf(QQuickItem *item, std::optional<QPointF> at = {})
    {
        return item->mapToScene(at.value_or(QPointF(item->width() / 2, item->height() / 2))).toPoint();
    }
    void click(QQuickItem *item, std::optional<QPointF> at = {}) const
    {
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, pointOf(item, at));
    }
    // The colour drawn at `at` of `item`, its middle by default.
    QColor drawnAt(QQuickItem *item, std::optional<QPointF> at = {}) const
    {
        return window->grabWindow().pixelColor(pointOf(item, at) * window->devicePixelRatio());
    }
    // One notch of a mouse wheel over the list; up shows older messages.
    void wheel(bool up) const
    {
        const QPoint at = pointOf(list());
        QWheelEvent event(at, window->mapToGlobal(at), {}, QPoint(0, up ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The list reckons the wheel's speed from the time between notches.
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        event.setTimestamp(ulong(clock.elapsed()) + 1);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    // The wheel turned one notch at a time, each once the list has come to rest, until
    // `done` or the list's end; up shows older messages. Whether `done` came true.
    bool scroll(bool up, const std::function<bool()> &done) const
    {
        const char *end = up ? "atYBeginning" : "atYEnd"; // the newest lie at the end, below
        for (int notch = 0; notch < 400 && !done() && !list()->property(end).toBool(); ++notch) {
            wheel(up);
            if (!QTest::qWaitFor([this] { return !list()->property("moving").toBool(); }))
                return false;
        }
        return QTest::qWaitFor(done);
    }
    QQuickItem *list() const { return find("messageList"); }
    int rows() const { return list() ? list()->property("count").toInt() : -1; }
    // The delegate of a row, when the list has made one.
    QQuickItem *row(int index) const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }
    // The row is drawn inside the list's visible area.
    bool inView(int index) const
    {
        QQuickItem *item = row(index);
        if (!item || !item->isVisible())
            return false;
        const QRectF box = item->mapRectToItem(list(), QRectF(0, 0, item->width(), item->height()));
        return box.top() >= 0 && box.bottom() <= list()->height();
    }
    QString key(int index) const
    {
        QQuickItem *item = row(index);
        return item ? item->property("key").toString() : QString();
    }
    // The delegate of the message, when the list has made one.
    QQuickItem *rowOf(qint64 messageId) const
    {
        for (int index = 0; index < rows(); ++index) {
            if (key(index) == QString::number(messageId))
                return row(index);
        }
        return nullptr;
    }
    // The picture tile of the message, once its picture is decoded.
    QQuickItem *drawnTile(qint64 messageId) const
    {
        QQuickItem *tile = findItem(rowOf(messageId), QStringLiteral("pictureTile"));
        return tile && tile->property("drawn").toBool() ? tile : nullptr;
    }

    ChatViewState *chatState() const
    {
        QQuickItem *view = find("chat");
        return view ? view->property("chatState").value<ChatViewState *>() : nullptr;
    }
    // Files dragged from another program to `at` in the window.
    void drag(QEvent::Type type, const QList<QUrl> &files, QPoint at = {200, 300})
    {
        QMimeData mime;
        mime.setUrls(files);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window.get(), &event);
        } else if (type == QEvent::Drop) {
            QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window.get(), &event);
        } else {
            QDragLeaveEvent event;
            QCoreApplication::sendEvent(window.get(), &event);
        }
    }

    QTemporaryDir _prefs;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

class ChatViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir _serverData;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<SignedInClient> _alice, _bob, _carol, _dora, _erin, _fay, _gus;

    Message _send(SignedInClient &from, const SignedInClient &to, const QString &text)
    {
        return await(from.messaging().sendText(to.id(), text, to.publicKey(), std::nullopt, std::nullopt));
    }

private slots:
    void init() { failOnQmlWarnings(); }

    void initTestCase()
    {
        _server = std::make_unique<ServerProcess>(QStringList{"I1", "I2", "I3", "I4", "I5", "I6", "I7"},
                                                  _serverData.path());
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        for (auto [client, name, invite] : {std::tuple{&_alice, "alice", "I1"},
                                            {&_bob, "bob", "I2"},
                                            {&_carol, "carol", "I3"},
                                            {&_dora, "dora", "I4"},
                                            {&_erin, "erin", "I5"},
                                            {&_fay, "fay", "I6"},
                                            {&_gus, "gus", "I7"}}) {
            *client = std::make_unique<SignedInClient>(_server->baseUrl());
            (*client)->registerAccount(QString::fromLatin1(name), QString::fromLatin1(invite));
        }
        await(_alice->messaging().addFriend("bob"));
        await(_alice->messaging().addFriend("carol"));
        await(_alice->messaging().addFriend("dora"));
        await(_alice->messaging().addFriend("erin"));
        await(_alice->messaging().addFriend("fay"));
        await(_alice->messaging().addFriend("gus"));
    }

    void emptyConversationSaysHowToBegin()
    {
        ChatWindow chat(_server->baseUrl(), "alice", *_carol, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.find("emptyState") && chat.find("emptyState")->isVisible());
        QCOMPARE(chat.find("emptyHint")->property("text").toString(),
                 QStringLiteral("端到端加密 · 可直接拖拽文件发送"));
        QVERIFY(!chat.list()->isVisible());
        QCOMPARE(chat.find("peerStatus")->property("text").toString(), QStringLiteral("离线"));
    }

    void listOpensAtTheNewestAndFollowsNewMessages()
    {
        Message newest;
        for (int i = 0; i < 40; ++i)
            newest = _send(i % 3 ? *_bob : *_alice, i % 3 ? *_alice : *_bob,
                           QStringLiteral("message %1 with a few words in it").arg(i));
        ChatWindow chat(_server->baseUrl(), "alice", *_bob, chatView);
        QVERIFY(chat.window);
        QTRY_COMPARE(chat.rows(), 40);
        QTRY_VERIFY(chat.inView(0));
        QCOMPARE(chat.key(0), QString::number(newest.id));
        QVERIFY(!chat.inView(39));

        // Its row grows once decrypted (the emoji's line is taller than the placeholder's):
        // the list stays at the bottom all the same.
        const Message arrived = _send(*_bob, *_alice, QStringLiteral("just now 🔥🎉"));
        emit chat.state()->chatEvents(_bob->id());
        QTRY_COMPARE(chat.rows(), 41);
        QTRY_COMPARE(chat.key(0), QString::number(arrived.id));
        QTRY_COMPARE(chat.row(0)->property("text").toString(), QStringLiteral("just now 🔥🎉"));
        QTRY_VERIFY(chat.inView(0));

        // A secondary click asks for the message menu on the bubble, not beside it.
        QSignalSpy menu(chat.find("chat"), SIGNAL(messageMenuRequested(double, double, double)));
        QQuickItem *newestRow = chat.row(0);
        const auto click = [&](qreal x) {
            const QPointF at = newestRow->mapToScene(QPointF(x, 12));
            QTest::mouseClick(chat.window.get(), Qt::RightButton, {}, at.toPoint());
        };
        click(newestRow->width() - 8);
        QCOMPARE(menu.count(), 0);
        click(60);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.first().first().toLongLong(), arrived.id);
    }

    void menuAtThePointerAndBurnCoverOpenedByAClick()
    {
        await(_carol->messaging().sendText(_alice->id(), QStringLiteral("看完就烧"), _alice->publicKey(),
                                           std::nullopt, std::nullopt, true));
        const Message plain = _send(*_carol, *_alice, QStringLiteral("plain words"));
        ChatWindow chat(_server->baseUrl(), "alice", *_carol, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.inView(0) && chat.inView(1));
        QTRY_COMPARE(chat.row(0)->property("text").toString(), QStringLiteral("plain words"));

        QVERIFY(!chat.find("chat")->findChild<QObject *>(QStringLiteral("messageMenu")));
        QTest::mouseClick(chat.window.get(), Qt::RightButton, {},
                          chat.row(0)->mapToScene(QPointF(60, 12)).toPoint());
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = chat.find("chat")->findChild<QObject *>(QStringLiteral("messageMenu"))) &&
                    menu->property("opened").toBool());
        QCOMPARE(menu->property("count").toInt(), 2); // a peer's text: copy and forward
        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(chat.key(0), QString::number(plain.id));
        // From the keyboard: the menu key or Shift+F10 on the focused message.
        for (const auto &[key, modifiers] :
             {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
              std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            chat.row(0)->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(chat.window.get(), key, modifiers);
            QTRY_VERIFY(menu->property("opened").toBool());
            QTest::keyClick(chat.window.get(), Qt::Key_Escape);
            QTRY_VERIFY(!menu->property("visible").toBool());
        }
        // F10 alone is not the menu's.
        QTest::keyClick(chat.window.get(), Qt::Key_F10);
        QVERIFY(!menu->property("visible").toBool());
        // A long press on the words, which also take presses to select them.
        const QPoint words = chat.row(0)->mapToScene(QPointF(60, 12)).toPoint();
        QTest::mousePress(chat.window.get(), Qt::LeftButton, {}, words);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::mouseRelease(chat.window.get(), Qt::LeftButton, {}, words);
        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        // A drag across the words selects them.
        QTest::mouseMove(chat.window.get(), words);
        QQuickItem *selectable = nullptr;
        QTRY_VERIFY((selectable = findItem(chat.row(0), QStringLiteral("selectableText"))));
        const QPoint wordsEnd = selectable->mapToScene(QPointF(selectable->width() - 4, 12)).toPoint();
        QTest::mousePress(chat.window.get(), Qt::LeftButton, {}, words);
        QTest::mouseMove(chat.window.get(), wordsEnd, 50);
        QTest::mouseRelease(chat.window.get(), Qt::LeftButton, {}, wordsEnd, 50);
        QVERIFY(!selectable->property("selectedText").toString().isEmpty());
        // An entry chosen reaches the chat's actions: "转发" opens the forward picker.
        QVERIFY(QMetaObject::invokeMethod(menu, "chosen", Q_ARG(QString, QStringLiteral("forward"))));
        QObject *picker = nullptr;
        QTRY_VERIFY((picker = chat.find("chat")->findChild<QObject *>(QStringLiteral("forwardPicker"))) &&
                    picker->property("opened").toBool());
        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!picker->property("visible").toBool());

        // A screen reader reads who sent a message, its text and its time, but only the
        // kind of a hidden one.
        const auto spoken = [&chat](int row) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(chat.row(row));
            return face ? face->text(QAccessible::Name) : QString();
        };
        const QString sender = chat.row(0)->property("peerName").toString();
        QVERIFY(!sender.isEmpty());
        QVERIFY2(spoken(0).startsWith(sender + QStringLiteral("，plain words，")), qPrintable(spoken(0)));
        QVERIFY2(spoken(1).contains(QStringLiteral("阅后即焚消息")) &&
                     !spoken(1).contains(QStringLiteral("看完就烧")),
                 qPrintable(spoken(1)));

        // The hidden text opens on a click and says it is about to burn.
        QQuickItem *cover = nullptr;
        QTRY_VERIFY((cover = findItem(chat.row(1), QStringLiteral("burnCover"))));
        QCOMPARE(cover->property("text").toString(), QStringLiteral("🔥 阅后即焚 · 点击查看"));
        QTest::mouseClick(chat.window.get(), Qt::LeftButton, {},
                          cover->mapToScene(QPointF(cover->width() / 2, cover->height() / 2)).toPoint());
        QTRY_COMPARE(chat.row(1)->property("text").toString(), QStringLiteral("🔥 看完就烧"));
        QTRY_VERIFY(findItem(chat.row(1), QStringLiteral("burnCountdown")));
        QVERIFY2(spoken(1).contains(QStringLiteral("🔥 看完就烧")), qPrintable(spoken(1)));

        // Under the pointer the text turns selectable, and is still drawn.
        QQuickItem *text = findItem(chat.row(1), QStringLiteral("messageText"));
        QVERIFY(text);
        QTest::mouseMove(chat.window.get(), text->mapToScene(QPointF(20, text->height() / 2)).toPoint());
        QQuickItem *editor = nullptr;
        QTRY_VERIFY((editor = findItem(chat.row(1), QStringLiteral("selectableText"))) &&
                    editor->isVisible());
        QCOMPARE(editor->property("text").toString(), QStringLiteral("🔥 看完就烧"));
        const auto drawnOpacity = [editor] {
            qreal opacity = 1;
            for (QQuickItem *item = editor; item; item = item->parentItem())
                opacity *= item->opacity();
            return opacity;
        };
        QTRY_COMPARE(drawnOpacity(), 1.0);
    }

    // A double-click on a forward picker's row forwards once: the second click lands on
    // the picker closing with the first one's choice.
    void forwardPickedOnce_data()
    {
        QTest::addColumn<bool>("system");
        QTest::newRow("double-click") << true;
        QTest::newRow("two clicks 25 ms apart") << false;
    }

    void forwardPickedOnce()
    {
        QFETCH(bool, system);
        _send(*_carol, *_alice, QStringLiteral("pass it on"));
        ChatWindow chat(_server->baseUrl(), "alice", *_carol, chatView);
        QVERIFY(chat.window);
        QTRY_COMPARE(chat.row(0) ? chat.row(0)->property("text").toString() : QString(),
                     QStringLiteral("pass it on"));
        QTest::mouseClick(chat.window.get(), Qt::RightButton, {},
                          chat.row(0)->mapToScene(QPointF(60, 12)).toPoint());
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = chat.find("chat")->findChild<QObject *>(QStringLiteral("messageMenu"))) &&
                    menu->property("opened").toBool());
        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(menu, "chosen", Q_ARG(QString, QStringLiteral("forward"))));
        QObject *picker = nullptr;
        QTRY_VERIFY((picker = chat.find("chat")->findChild<QObject *>(QStringLiteral("forwardPicker"))) &&
                    picker->property("opened").toBool());
        // The friend's row, once the picker has the friends.
        const auto bobRow = [picker]() -> QQuickItem * {
            return findItemWhere(picker->property("contentItem").value<QQuickItem *>(), [](QQuickItem *item) {
                return item->objectName() == QLatin1String("pickerRowTitle") && item->isVisible() &&
                       item->property("text").toString() == QLatin1String("bob");
            });
        };
        QTRY_VERIFY(bobRow());
        const qsizetype sends = _server->log().count("POST /api/messages ");

        const QPoint at = bobRow()->mapToScene(QPointF(10, 5)).toPoint();
        if (system) {
            QTest::mouseDClick(chat.window.get(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(chat.window.get(), Qt::LeftButton, {}, at);
            QTest::qWait(25);
            QTest::mouseClick(chat.window.get(), Qt::LeftButton, {}, at);
        }
        QTRY_VERIFY(!picker->property("visible").toBool());
        QTRY_COMPARE(ToastQueue::of(chat.window.get())->text(), QStringLiteral("已转发给 bob"));
        QCOMPARE(_server->log().count("POST /api/messages "), sends + 1);
    }

    void pageTitleAndWayBack()
    {
        ChatWindow chat(_server->baseUrl(), "alice", *_bob, chatPage);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.find("pageTitle"));
        QCOMPARE(chat.find("pageTitle")->property("text").toString(), QStringLiteral("Bob 鲍勃"));
        QCOMPARE(chat.find("pageStatus")->property("text").toString(), QStringLiteral("离线"));
        QVERIFY(!chat.find("chatHeader")->isVisible());
        QCOMPARE(chat.find("stack")->property("depth").toInt(), 2);

        QMetaObject::invokeMethod(chat.find("back"), "clicked");
        QTRY_COMPARE(chat.find("stack")->property("depth").toInt(), 1);
    }

    void enterSendsTheTypedTextAndTheToggleLabelsTheHeader()
    {
        ChatWindow chat(_server->baseUrl(), "alice", *_bob, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.chatState() && !chat.chatState()->history()->initialLoading());
        QQuickItem *input = chat.find("messageInput");
        QVERIFY(!chat.find("burnLabel")->isVisible());
        QQuickItem *burn = chat.find("burnToggle");
        QTest::mouseClick(chat.window.get(), Qt::LeftButton, {},
                          burn->mapToScene(QPointF(burn->width() / 2, burn->height() / 2)).toPoint());
        QTRY_VERIFY(chat.find("burnLabel")->isVisible());
        QVERIFY(chat.chatState()->composer()->burnAfterRead());
        // An orange pill at the header's right end, beside the safety-number button:
        // the orange at 12 % over the header, its words in the orange itself.
        QQuickItem *pill = chat.find("burnLabel");
        QQuickItem *shield = chat.find("safetyNumberButton");
        QCOMPARE(pill->mapToScene(QPointF(pill->width(), 0)).x() + 8, shield->mapToScene(QPointF(0, 0)).x());
        const QColor header = chat.drawnAt(chat.find("chatHeader"), QPointF(4, 4));
        const QColor orange(0xFF, 0x95, 0x00);
        const auto blend = [&](auto part) {
            return int(std::lround(part(header) * 0.88 + part(orange) * 0.12));
        };
        const QColor tint(blend(std::mem_fn(&QColor::red)), blend(std::mem_fn(&QColor::green)),
                          blend(std::mem_fn(&QColor::blue)));
        QVERIFY2(sameColour(chat.drawnAt(pill, QPointF(4, pill->height() / 2)), tint),
                 qPrintable(chat.drawnAt(pill, QPointF(4, pill->height() / 2)).name()));
        QCOMPARE(findItem(pill, QStringLiteral("burnWords"))->property("color").value<QColor>(), orange);

        input->forceActiveFocus();
        typeInto(chat.window.get(), "see you at 9");
        QCOMPARE(chat.chatState()->composer()->text(), QStringLiteral("see you at 9"));
        const qsizetype before = chat.chatState()->messages()->messages().size();
        QTest::keyClick(chat.window.get(), Qt::Key_Return);
        QTRY_COMPARE(chat.chatState()->messages()->messages().size(), before + 1);
        QCOMPARE(input->property("text").toString(), QString());
        QVERIFY(chat.chatState()->messages()->messages().last().burnAfter);

        // The field keeps working after it was cleared by a send.
        typeInto(chat.window.get(), "ok");
        QCOMPARE(chat.chatState()->composer()->text(), QStringLiteral("ok"));
    }

    void dropOverlayFollowsTheDragAndADropSends()
    {
        ChatWindow chat(_server->baseUrl(), "alice", *_carol, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.chatState() && !chat.chatState()->history()->initialLoading());
        QVERIFY(!chat.shown("dropOverlay"));
        QTemporaryDir folder;
        writeFile(folder.filePath("清单.txt"), "milk, bread");
        const QList<QUrl> files{QUrl::fromLocalFile(folder.filePath("清单.txt"))};

        chat.drag(QEvent::DragEnter, files);
        QTRY_VERIFY(chat.shown("dropOverlay"));
        QCOMPARE(chat.find("dropHint")->property("text").toString(), QStringLiteral("松开即可发送文件"));
        chat.drag(QEvent::DragLeave, files);
        QTRY_VERIFY(!chat.shown("dropOverlay"));

        chat.drag(QEvent::DragEnter, files);
        QTRY_VERIFY(chat.shown("dropOverlay"));
        chat.drag(QEvent::Drop, files);
        QTRY_VERIFY(!chat.shown("dropOverlay"));
        QTRY_COMPARE(chat.chatState()->messages()->messages().last().content, QStringLiteral("清单.txt"));
        // The sent file is the newest row, at the bottom.
        QTRY_COMPARE(chat.key(0), QString::number(chat.chatState()->messages()->messages().last().id));
    }

    // What the user does while the chat still looks at the friend list before its first
    // send is kept, and carried out in the order it was done: nothing is replaced.
    void actionsTakenDuringTheKeyCheckAllGoInOrder()
    {
        ChatWindow chat(_server->baseUrl(), "alice", *_bob, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.chatState() && !chat.chatState()->history()->initialLoading());
        ChatViewState *state = chat.chatState();
        const qsizetype before = state->messages()->messages().size();
        QTemporaryDir folder;
        for (const char *name : {"dropped-1.txt", "chosen.txt", "dropped-2.txt"})
            writeFile(folder.filePath(name), name);
        const auto file = [&folder](const char *name) { return QUrl::fromLocalFile(folder.filePath(name)); };
        QStringList started;
        connect(state->messages(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first) {
                    const QModelIndex row = state->messages()->index(first);
                    if (row.data(MessageListModel::PendingRole).toBool())
                        started << row.data(MessageListModel::FileNameRole).toString();
                });

        // The server holds the friend list back until everything has been done.
        _server->pause(true);
        chat.drag(QEvent::DragEnter, {file("dropped-1.txt")});
        chat.drag(QEvent::Drop, {file("dropped-1.txt")});
        state->uploads()->sendChosen(file("chosen.txt")); // what the file dialog's "Open" does
        chat.find("messageInput")->forceActiveFocus();
        typeInto(chat.window.get(), "one");
        QTest::keyClick(chat.window.get(), Qt::Key_Return);
        typeInto(chat.window.get(), "two");
        QTest::keyClick(chat.window.get(), Qt::Key_Return);
        chat.drag(QEvent::DragEnter, {file("dropped-2.txt")});
        chat.drag(QEvent::Drop, {file("dropped-2.txt")});
        QCOMPARE(state->composer()->text(), QString());
        QVERIFY(started.isEmpty());
        _server->pause(false);

        QTRY_COMPARE(started, (QStringList{"dropped-1.txt", "chosen.txt", "dropped-2.txt"}));
        // What arrived since, as the list shows it: a file by its name, a text by its words.
        const auto arrived = [state, before] {
            QStringList shown;
            const QList<Message> &messages = state->messages()->messages();
            for (qsizetype i = before; i < messages.size(); ++i)
                shown << (messages[i].type == QLatin1String("text")
                              ? state->messages()->decryptedText(messages[i].id)
                              : messages[i].content);
            return shown;
        };
        const QStringList all{"dropped-1.txt", "chosen.txt", "dropped-2.txt", "one", "two"};
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(all.cbegin(), all.cend(),
                        [&arrived](const QString &one) { return arrived().contains(one); }),
            10000);
        QCOMPARE(arrived().size(), all.size());
        QVERIFY(arrived().indexOf("one") < arrived().indexOf("two"));
    }

    void pendingBubbleShowsProgressAndGoes()
    {
        ChatWindow chat(_server->baseUrl(), "alice", *_bob, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.chatState() && !chat.chatState()->history()->initialLoading());
        ChatViewState *state = chat.chatState();
        // The newest row's part named `name`, when it has one.
        const auto part = [&chat](const char *name) -> QQuickItem * {
            QQuickItem *row = chat.row(0);
            return row ? row->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
        };
        state->messages()->addPending({-7, QStringLiteral("周报.docx"), 2048, false, 0});
        QTRY_VERIFY(part("pendingStatus"));
        QCOMPARE(part("pendingStatus")->property("text").toString(), QStringLiteral("正在发送 0% · 2.0 KB"));
        QVERIFY(part("pendingProgress")->property("indeterminate").toBool());
        // The indeterminate bar runs for a few frames before the first report comes.
        QSignalSpy frames(chat.window.get(), &QQuickWindow::frameSwapped);
        QTRY_VERIFY(frames.size() >= 3);
        state->messages()->setPendingProgress(-7, 0.404);
        QTRY_COMPARE(part("pendingStatus")->property("text").toString(),
                     QStringLiteral("正在发送 40% · 2.0 KB"));
        QVERIFY(!part("pendingProgress")->property("indeterminate").toBool());
        // The bar fills exactly what its text says, wherever the running piece had got to.
        QQuickItem *fill = part("progressFill");
        QVERIFY(fill && fill->isVisible());
        const QQuickItem *track = fill->parentItem();
        const qreal left = std::clamp(fill->x(), 0.0, track->width());
        const qreal right = std::clamp(fill->x() + fill->width(), 0.0, track->width());
        QVERIFY2(qAbs((right - left) / track->width() - 0.404) < 0.005,
                 qPrintable(
                     QStringLiteral("filled from %1 to %2 of %3").arg(left).arg(right).arg(track->width())));
        state->messages()->removePending(-7);
        QTRY_VERIFY(!part("pendingStatus"));

        // A real upload: its pending row comes and goes, the file's row follows.
        QStringList inserted;
        connect(state->messages(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first) {
                    inserted << state->messages()->index(first).data(MessageListModel::KeyRole).toString();
                });
        await(state->uploads()->startUpload(QByteArray(4096, 'd'), QStringLiteral("data.bin")));
        QVERIFY(inserted.value(0).startsWith(QStringLiteral("pending_")));
        QTRY_VERIFY(!part("pendingStatus"));
        QCOMPARE(state->messages()->messages().last().content, QStringLiteral("data.bin"));
    }

    // A click on the peer's file card shows that the file is being saved until it is, takes
    // no second click meanwhile, and tells where it went above the input row, never over
    // what is being typed.
    void savingAFileShowsItsProgressOnceAndTellsAboveTheInput()
    {
        const FileUploadInfo stored = await(
            _carol->files().uploadEncryptedFile(QByteArray("Q3 numbers"), "季度.xlsx", _alice->publicKey()));
        await(_carol->messaging().sendFileMessage(
            "季度.xlsx", storedFileMetadata(stored.fileId, stored.encryptedFileKey, "季度.xlsx", stored.size),
            _alice->id(), std::nullopt, std::nullopt, "file"));
        ChatWindow chat(_server->baseUrl(), "alice", *_carol, chatViewWithToasts);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.chatState() && !chat.chatState()->history()->initialLoading());
        QTemporaryDir downloads;
        chat.chatState()->setMediaFolders({downloads.path(), downloads.path()});
        QSignalSpy toasts(chat.chatState(), &ChatViewState::toast);
        QQuickItem *detail = nullptr;
        QTRY_VERIFY((detail = findItem(chat.row(0), QStringLiteral("fileDetail"))));
        QVERIFY(detail->property("text").toString().endsWith(QStringLiteral("点击保存")));

        chat.find("messageInput")->forceActiveFocus();
        typeInto(chat.window.get(), "typed meanwhile");
        // The server holds the download back while the card is looked at.
        _server->pause(true);
        QQuickItem *name = findItem(chat.row(0), QStringLiteral("fileName"));
        QTest::mouseDClick(chat.window.get(), Qt::LeftButton, {},
                           name->mapToScene(QPointF(name->width() / 2, name->height() / 2)).toPoint());
        QTRY_COMPARE(detail->property("text").toString(), QStringLiteral("正在保存…"));
        QTRY_VERIFY(findItem(chat.row(0), QStringLiteral("fileSaving"))->isVisible());
        QTest::mouseClick(chat.window.get(), Qt::LeftButton, {},
                          name->mapToScene(QPointF(name->width() / 2, name->height() / 2)).toPoint());
        _server->pause(false);

        QTRY_COMPARE(toasts.size(), 1);
        const QString saved = QDir(downloads.path()).filePath(QStringLiteral("季度.xlsx"));
        QCOMPARE(toasts.first().first().toString(),
                 QStringLiteral("已保存到 ") + QDir::toNativeSeparators(saved));
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files), QStringList{QStringLiteral("季度.xlsx")});
        QTRY_VERIFY(detail->property("text").toString().endsWith(QStringLiteral("点击保存")));

        QQuickItem *toast = chat.find("toast");
        QTRY_VERIFY(toast->isVisible());
        QCOMPARE(chat.find("toastText")->property("text").toString(), toasts.first().first().toString());
        QQuickItem *field = chat.find("inputField");
        const QRectF toastBox = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        const QRectF fieldBox = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
        QVERIFY2(toastBox.bottom() < fieldBox.top(),
                 qPrintable(QStringLiteral("toast ends at %1, the field begins at %2")
                                .arg(toastBox.bottom())
                                .arg(fieldBox.top())));
        QCOMPARE(chat.chatState()->composer()->text(), QStringLiteral("typed meanwhile"));
    }

    void viewerOpensOverTheWindowAndCloses()
    {
        ChatWindow chat(_server->baseUrl(), "alice", *_bob, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.chatState() && !chat.chatState()->history()->initialLoading());
        ChatViewState *state = chat.chatState();
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        await(state->uploads()->startUpload(bytes, QStringLiteral("cyan.png")));
        const qint64 id = state->messages()->messages().last().id;
        QTRY_VERIFY(state->pictures()->tile(double(id)).value("drawn").toBool());
        QVERIFY(!chat.window->findChild<QObject *>(QStringLiteral("imageViewer")));

        state->pictures()->open(double(id));
        QObject *viewer = nullptr;
        QTRY_VERIFY((viewer = chat.window->findChild<QObject *>(QStringLiteral("imageViewer"))) &&
                    viewer->property("opened").toBool());
        auto *picture = chat.window->findChild<QQuickItem *>(QStringLiteral("viewerPicture"));
        // Fitted whole inside the window: 420 wide, in proportion.
        QCOMPARE(picture->width(), 420.0);
        QCOMPARE(picture->height(), 280.0);
        auto *close = chat.window->findChild<QQuickItem *>(QStringLiteral("viewerClose"));
        QTest::mouseClick(chat.window.get(), Qt::LeftButton, {},
                          close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        QTRY_VERIFY(!viewer->property("visible").toBool());

        state->pictures()->open(double(id));
        QTRY_VERIFY(viewer->property("opened").toBool());
        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!viewer->property("visible").toBool());
    }

    void peerPictureButtonOnlySavesAndItsSpinnerTakesNoClicks()
    {
        const Message picture =
            storedFile(*_dora, *_alice, QStringLiteral("海边 sea.png"), pictureBytes(300, 200));
        ChatWindow chat(_server->baseUrl(), "alice", *_dora, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.chatState() && chat.drawnTile(picture.id));
        ChatViewState *state = chat.chatState();
        QTemporaryDir downloads, documents;
        state->setMediaFolders({downloads.path(), documents.path()});
        QSignalSpy viewerAsked(state->pictures(), &PictureLoader::viewerRequested);
        QQuickItem *tile = chat.drawnTile(picture.id);
        QQuickItem *button = findItem(tile, QStringLiteral("pictureDownload"));
        QVERIFY(button && button->isVisible());
        // A person clicks once the row has come in and stands still.
        QTRY_COMPARE(chat.rowOf(picture.id)->opacity(), 1.0);

        chat.click(button);
        QVERIFY(state->saving()->isSaving(double(picture.id)));
        chat.click(button); // on the spinner
        QTRY_VERIFY(!state->saving()->isSaving(double(picture.id)));
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files), QStringList{QStringLiteral("海边 sea.png")});
        QCOMPARE(viewerAsked.count(), 0);
        QVERIFY(!chat.window->findChild<QObject *>(QStringLiteral("imageViewer")));

        // Beside the button the tile opens the picture.
        chat.click(tile, QPointF(20, 20));
        QObject *viewer = nullptr;
        QTRY_VERIFY((viewer = chat.window->findChild<QObject *>(QStringLiteral("imageViewer"))) &&
                    viewer->property("opened").toBool());
        QCOMPARE(viewerAsked.count(), 1);
    }

    // A picture the prefetch leaves alone is fetched by the click that opens it: the
    // viewer comes before the tile has decoded it, and still fits it whole.
    void viewerFitsAPictureItsTileHasNotDecodedOverOneBackdrop()
    {
        const Message picture = storedFile(*_dora, *_alice, QStringLiteral("wide.png"),
                                           pictureBytes(300, 200), PictureLoader::prefetchLimit + 1);
        ChatWindow chat(_server->baseUrl(), "alice", *_dora, chatView);
        QVERIFY(chat.window);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = findItem(chat.rowOf(picture.id), QStringLiteral("pictureTile"))));
        QTRY_COMPARE(findItem(tile, QStringLiteral("pictureLabel"))->property("text").toString(),
                     QStringLiteral("点击加载图片"));
        QQuickItem *header = chat.find("chatHeader");
        const QColor behind = chat.drawnAt(header, QPointF(4, 4));

        chat.click(tile, QPointF(20, 20));
        QObject *viewer = nullptr;
        QTRY_VERIFY((viewer = chat.window->findChild<QObject *>(QStringLiteral("imageViewer"))) &&
                    viewer->property("opened").toBool());
        auto *shown = chat.window->findChild<QQuickItem *>(QStringLiteral("viewerPicture"));
        QTRY_COMPARE(shown->width(), 420.0);
        QCOMPARE(shown->height(), 280.0);
        QCOMPARE(shown->y(), 140.0);

        // Black at 90 % over the chat, once: a tenth of what lies behind comes through.
        QTRY_VERIFY(chat.drawnAt(header, QPointF(4, 4)) != behind);
        const QColor backdrop = chat.drawnAt(header, QPointF(4, 4));
        for (auto [seen, under] : {std::pair{backdrop.red(), behind.red()},
                                   {backdrop.green(), behind.green()},
                                   {backdrop.blue(), behind.blue()}})
            QVERIFY2(qAbs(seen - under / 10.0) <= 2,
                     qPrintable(QStringLiteral("%1 over %2").arg(seen).arg(under)));
    }

    // Pictures of every kind the decoder reads are drawn; what it cannot read says so.
    void everyReadablePictureShowsAndOthersSaySo()
    {
        struct Case {
            const char *name;
            QByteArray bytes;
        };
        const QColor colour(200, 70, 40);
        const QList<Case> cases{
            {"deep.png", pictureBytes(300, 200, "PNG", colour, QImage::Format_RGBA64)},
            {"alpha.png", pictureBytes(300, 200, "PNG", colour, QImage::Format_ARGB32)},
            {"photo.jpg", pictureBytes(300, 200, "JPEG", colour)},
            {"old.bmp", pictureBytes(300, 200, "BMP", colour)},
            {"sticker.webp", pictureBytes(300, 200, "WEBP", colour)},
            {"scan.png", "not a picture at all"},
        };
        ChatWindow chat(_server->baseUrl(), "alice", *_dora, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.chatState() && !chat.chatState()->history()->initialLoading());
        for (const Case &c : cases) {
            const QString name = QString::fromLatin1(c.name);
            const Message sent = storedFile(*_dora, *_alice, name, c.bytes);
            emit chat.state()->chatEvents(_dora->id());
            QQuickItem *tile = nullptr;
            QTRY_VERIFY2((tile = findItem(chat.rowOf(sent.id), QStringLiteral("pictureTile"))) &&
                             chat.inView(0) && !chat.chatState()->pictures()->isLoading(sent.id),
                         c.name);
            if (c.bytes.startsWith("not")) {
                QTRY_COMPARE(findItem(tile, QStringLiteral("pictureLabel"))->property("text").toString(),
                             QStringLiteral("图片格式不支持"));
                QVERIFY(findItem(tile, QStringLiteral("picturePlaceholder"))->isVisible());
                continue;
            }
            QTRY_VERIFY2(tile->property("drawn").toBool(), c.name);
            // Once the row's entry has faded in.
            QTRY_VERIFY2(sameColour(chat.drawnAt(tile, QPointF(60, 40)), colour), c.name);
        }
    }

    // A tile made again after it scrolled out of the list draws its picture again.
    void picturesShowAgainAfterScrollingAwayAndBack()
    {
        const QColor ownColour(30, 160, 90), peerColour(220, 180, 20);
        const Message own =
            storedFile(*_alice, *_dora, QStringLiteral("own.png"), pictureBytes(300, 200, "PNG", ownColour));
        const Message peer = storedFile(*_dora, *_alice, QStringLiteral("peer.jpg"),
                                        pictureBytes(300, 200, "JPEG", peerColour));
        for (int i = 0; i < 14; ++i)
            _send(*_dora, *_alice, QStringLiteral("line %1 after the pictures").arg(i));
        ChatWindow chat(_server->baseUrl(), "alice", *_dora, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.chatState() && chat.inView(0));
        PictureLoader *pictures = chat.chatState()->pictures();
        QTRY_VERIFY(pictures->tile(double(own.id)).value("drawn").toBool() &&
                    pictures->tile(double(peer.id)).value("drawn").toBool());
        // Both tiles lie wholly inside the list.
        const auto bothShown = [&chat, &own, &peer] {
            for (qint64 id : {own.id, peer.id}) {
                QQuickItem *row = chat.rowOf(id);
                if (!row)
                    return false;
                const QRectF box = row->mapRectToItem(chat.list(), QRectF(0, 0, row->width(), row->height()));
                if (box.top() < 0 || box.bottom() > chat.list()->height())
                    return false;
            }
            return true;
        };
        const auto drawnRight = [&chat](qint64 messageId, QColor colour) {
            QQuickItem *tile = chat.drawnTile(messageId);
            if (!tile)
                return false;
            return sameColour(chat.drawnAt(tile, QPointF(60, 40)), colour);
        };
        for (int round = 0; round < 2; ++round) {
            QVERIFY(chat.scroll(true, bothShown));
            QTRY_VERIFY2(drawnRight(own.id, ownColour) && drawnRight(peer.id, peerColour),
                         qPrintable(QStringLiteral("round %1").arg(round)));
            QVERIFY(chat.scroll(false, [&chat] { return chat.list()->property("atYEnd").toBool(); }));
            QTRY_VERIFY(!chat.rowOf(own.id) && !chat.rowOf(peer.id));
        }
    }

    // A text's bubble is as wide as its longest line: a short one hugs its words, a long one
    // wraps at the widest bubble, and right-to-left lines end at the bubble's right edge.
    void textBubblesFitTheirLines()
    {
        const QString longText = QStringLiteral("a line of words that goes on ").repeated(6);
        const Message shortOne = _send(*_dora, *_alice, QStringLiteral("ok"));
        const Message longOne = _send(*_dora, *_alice, longText);
        const Message rightToLeft = _send(*_dora, *_alice, QStringLiteral("שלום עולם"));
        ChatWindow chat(_server->baseUrl(), "alice", *_dora, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.rowOf(shortOne.id) && chat.rowOf(longOne.id) && chat.rowOf(rightToLeft.id));
        QTRY_COMPARE(chat.rowOf(longOne.id)->property("text").toString(), longText);
        const auto words = [&chat](const Message &message) {
            return findItem(chat.rowOf(message.id), QStringLiteral("messageText"));
        };
        const qreal widest = chat.rowOf(longOne.id)->property("maxBubbleWidth").toReal();
        QVERIFY(words(shortOne)->width() < widest / 3);
        QVERIFY(words(longOne)->height() > words(shortOne)->height() * 1.5);
        QVERIFY(words(longOne)->width() <= widest);
        QVERIFY(words(longOne)->width() > widest * 0.8);
        // Set from the right, the line still lies inside its bubble.
        QQuickItem *hebrew = words(rightToLeft);
        QQuickItem *label =
            findItemWhere(hebrew, [](QQuickItem *item) { return item->inherits("QQuickText"); });
        QVERIFY(label);
        const qreal lineRight = label->x() + label->width() - label->property("rightPadding").toReal();
        const qreal lineLeft = lineRight - label->property("contentWidth").toReal();
        QVERIFY2(
            lineLeft >= 0 && lineRight <= hebrew->width(),
            qPrintable(QStringLiteral("%1..%2 in %3").arg(lineLeft).arg(lineRight).arg(hebrew->width())));
    }

    // Scrolled up to the oldest message, the page before it loads above it under a small
    // spinner, the reader's place kept; at the very beginning the top says so.
    void earlierMessagesLoadAboveInPlace()
    {
        QList<qint64> sent;
        for (int i = 0; i < 130; ++i)
            sent << _send(i % 4 ? *_erin : *_alice, i % 4 ? *_alice : *_erin,
                          QStringLiteral("line %1").arg(i))
                        .id;
        ChatWindow chat(_server->baseUrl(), "alice", *_erin, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.inView(0));
        QCOMPARE(chat.rows(), 100);
        QVERIFY(!chat.shown("earlierSpinner") && !chat.shown("noEarlierMessages"));

        // The server holds its answer while the reader arrives at the top.
        _server->pause(true);
        const bool reached =
            chat.scroll(true, [&chat] { return chat.list()->property("atYBeginning").toBool(); });
        const bool spinning = chat.shown("earlierSpinner") && !chat.shown("noEarlierMessages");
        QQuickItem *oldest = chat.rowOf(sent[30]);
        const qreal before = oldest ? oldest->mapToScene({0, 0}).y() : -1;
        _server->pause(false);
        QVERIFY(reached && spinning && oldest);
        QTRY_COMPARE(chat.rows(), 130);
        QTRY_VERIFY(!chat.shown("earlierSpinner"));
        QCOMPARE(chat.rowOf(sent[30]), oldest);
        QCOMPARE(oldest->mapToScene({0, 0}).y(), before);

        QVERIFY(chat.shown("noEarlierMessages"));
        QVERIFY(chat.scroll(true, [&chat] { return chat.list()->property("atYBeginning").toBool(); }));
        QCOMPARE(chat.find("noEarlierMessages")->property("text").toString(),
                 QStringLiteral("没有更早的消息"));
        QTRY_VERIFY(chat.inView(129));
        QCOMPARE(chat.key(129), QString::number(sent[0]));
        QCOMPARE(chat.rows(), 130);
    }

    // Ctrl+F or the header's button opens the search; the keys step through the matches,
    // each marked in its bubble, and Escape closes it.
    void searchBarFindsStepsAndCloses()
    {
        const Message first = _send(*_fay, *_alice, QStringLiteral("Hello world"));
        _send(*_alice, *_fay, QStringLiteral("nothing to see"));
        const Message second = _send(*_fay, *_alice, QStringLiteral("say ＨＥＬＬＯ again"));
        ChatWindow chat(_server->baseUrl(), "alice", *_fay, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.inView(0) && chat.inView(2));
        QTRY_COMPARE(chat.row(0)->property("text").toString(), QStringLiteral("say ＨＥＬＬＯ again"));
        QTRY_VERIFY(
            findItemWhere(chat.find("messageInput"), [](QQuickItem *i) { return i->hasActiveFocus(); }));
        QVERIFY(!chat.shown("chatSearchBar"));

        QTest::keyClick(chat.window.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(chat.shown("chatSearchBar") && chat.find("chatSearchField")->hasActiveFocus());
        typeInto(chat.window.get(), "hello");
        QQuickItem *count = chat.find("searchCount");
        // Which bubble is marked, and where.
        const auto marked = [&chat](const Message &message) {
            QQuickItem *text = findItem(chat.rowOf(message.id), QStringLiteral("messageText"));
            return text && text->property("highlighted").toBool()
                       ? std::pair(text->property("highlightStart").toInt(),
                                   text->property("highlightLength").toInt())
                       : std::pair(-1, 0);
        };
        QTRY_COMPARE(count->property("text").toString(), QStringLiteral("1 / 2"));
        QCOMPARE(marked(second), std::pair(4, 5));
        QCOMPARE(marked(first), std::pair(-1, 0));

        const std::tuple<Qt::Key, Qt::KeyboardModifiers, const char *, const Message *> steps[] = {
            {Qt::Key_Return, Qt::NoModifier, "2 / 2", &first},
            {Qt::Key_Return, Qt::NoModifier, "2 / 2", &first}, // the first message: nothing older
            {Qt::Key_Return, Qt::ShiftModifier, "1 / 2", &second},
            {Qt::Key_Up, Qt::NoModifier, "2 / 2", &first},
            {Qt::Key_Down, Qt::NoModifier, "1 / 2", &second},
        };
        for (const auto &[key, modifiers, shown, at] : steps) {
            QTest::keyClick(chat.window.get(), key, modifiers);
            QTRY_COMPARE(count->property("text").toString(), QString::fromLatin1(shown));
            QTRY_VERIFY(marked(*at).first >= 0);
            QVERIFY(chat.inView(chat.chatState()->messages()->rowOfMessage(double(at->id))));
        }
        QCOMPARE(marked(first), std::pair(-1, 0));

        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!chat.shown("chatSearchBar"));
        QCOMPARE(marked(second), std::pair(-1, 0));
        QTRY_VERIFY(
            findItemWhere(chat.find("messageInput"), [](QQuickItem *i) { return i->hasActiveFocus(); }));

        // The header's button opens it again, empty.
        chat.click(chat.find("chatSearchButton"));
        QTRY_VERIFY(chat.shown("chatSearchBar") && chat.find("chatSearchField")->hasActiveFocus());
        QCOMPARE(chat.find("chatSearchField")->property("text").toString(), QString());
        QVERIFY(!chat.find("searchCount")->isVisible());
    }

    // A text that could not be decrypted copies its marker and offers nothing to forward;
    // a recalled one of the user's own stays readable on the accent.
    void failedAndRecalledTexts()
    {
        const Message unreadable =
            await(_dora->messaging().sendText(_alice->id(), QStringLiteral("sealed for someone else"),
                                              _bob->publicKey(), std::nullopt, std::nullopt));
        const Message recalled = _send(*_alice, *_dora, QStringLiteral("take it back"));
        await(_alice->messaging().recall(recalled.id));
        ChatWindow chat(_server->baseUrl(), "alice", *_dora, chatView);
        QVERIFY(chat.window);
        QTRY_VERIFY(chat.inView(0) && chat.inView(1));
        QQuickItem *failed = chat.rowOf(unreadable.id);
        QTRY_COMPARE(failed->property("text").toString(), QStringLiteral("[解密失败]"));

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(chat.window.get(), Qt::RightButton, {},
                          ChatWindow::pointOf(failed, QPointF(60, 12)));
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = chat.find("chat")->findChild<QObject *>(QStringLiteral("messageMenu"))) &&
                    menu->property("opened").toBool());
        QCOMPARE(menu->property("count").toInt(), 1);
        QQuickItem *copy = nullptr;
        QTRY_VERIFY((copy = findItem(chat.window->contentItem(), QStringLiteral("menu_copy"))) &&
                    copy->isVisible());
        // A person's pause: the menu's entry still moves while it opens.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        chat.click(copy);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[解密失败]"));

        // Against the bubble it is drawn on, as legible as a peer's grey on white.
        const auto contrast = [](QColor text, QColor under) {
            const auto luminance = [](QColor c) {
                const auto channel = [](double v) {
                    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
                };
                return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                       0.0722 * channel(c.blueF());
            };
            // The text's own opacity lets the bubble through.
            const double a = text.alphaF();
            const QColor drawn = QColor::fromRgbF(text.redF() * a + under.redF() * (1 - a),
                                                  text.greenF() * a + under.greenF() * (1 - a),
                                                  text.blueF() * a + under.blueF() * (1 - a));
            const double l1 = luminance(drawn), l2 = luminance(under);
            return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
        };
        QQuickItem *own = chat.rowOf(recalled.id);
        QCOMPARE(own->property("text").toString(), QStringLiteral("消息已撤回"));
        QQuickItem *words = findItem(own, QStringLiteral("messageText"));
        const QColor accent =
            findItem(own, QStringLiteral("bubbleFrame"))->property("fillColor").value<QColor>();
        QVERIFY(contrast(words->property("color").value<QColor>(), accent) >= 3.0);
    }

    // With the keyboard: the list is one Tab stop between the header and the input
    // row, the arrow keys move between its messages, and "更多" beside the focused one
    // opens its menu. When the focused message burns, its neighbour takes the focus.
    void keyboardWalksTheMessagesAndKeepsTheFocusWhenOneGoes()
    {
        const Message older = _send(*_dora, *_alice, QStringLiteral("older words"));
        const Message burning = await(_dora->messaging().sendText(
            _alice->id(), QStringLiteral("烧掉这句"), _alice->publicKey(), std::nullopt, std::nullopt, true));
        const Message newest = _send(*_dora, *_alice, QStringLiteral("newest words"));
        ChatWindow chat(_server->baseUrl(), "alice", *_dora, chatView);
        QVERIFY(chat.window);
        QVERIFY(QTest::qWaitForWindowExposed(chat.window.get()));
        QTRY_VERIFY(chat.inView(0) && chat.inView(1) && chat.inView(2));
        QTRY_COMPARE(chat.row(0)->property("text").toString(), QStringLiteral("newest words"));
        QCOMPARE(chat.key(1), QString::number(burning.id));
        QCOMPARE(chat.key(2), QString::number(older.id));
        QQuickItem *input = chat.find("inputRow");
        const auto focused = [&chat] { return chat.window->activeFocusItem(); };
        QTRY_VERIFY(isWithin(focused(), input));

        // Opened with a click; it burns five seconds later.
        QQuickItem *cover = nullptr;
        QTRY_VERIFY((cover = findItem(chat.row(1), QStringLiteral("burnCover"))));
        chat.click(cover);
        QTRY_COMPARE(chat.row(1)->property("text").toString(), QStringLiteral("🔥 烧掉这句"));

        // Back from the input row into the list, at the newest message; up and down.
        for (int i = 0; i < 4 && isWithin(focused(), input); ++i)
            QTest::keyClick(chat.window.get(), Qt::Key_Backtab);
        QTRY_COMPARE(focused(), chat.row(0));
        QTest::keyClick(chat.window.get(), Qt::Key_Up);
        QCOMPARE(focused(), chat.row(1));
        QTest::keyClick(chat.window.get(), Qt::Key_Up);
        QCOMPARE(focused(), chat.row(2));
        QTest::keyClick(chat.window.get(), Qt::Key_Down);
        QCOMPARE(focused(), chat.row(1));
        QVERIFY(findItem(chat.row(1), QStringLiteral("moreButton")));
        QVERIFY(!findItem(chat.row(0), QStringLiteral("moreButton")));

        // The focused message burns: the older one beside it takes the focus.
        QTRY_VERIFY_WITH_TIMEOUT(!chat.rowOf(burning.id), 15000);
        QTRY_COMPARE(focused(), chat.rowOf(older.id));

        // Tab goes on to its "更多", which opens its menu; when the menu closes, the focus
        // is back where it opened the menu from, and Tab leads on out to the input row.
        QTest::keyClick(chat.window.get(), Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), QStringLiteral("moreButton"));
        QVERIFY(isWithin(focused(), chat.rowOf(older.id)));
        QSignalSpy menu(chat.find("chat"), SIGNAL(messageMenuRequested(double, double, double)));
        QTest::keyClick(chat.window.get(), Qt::Key_Space);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.first().first().toLongLong(), older.id);
        QObject *shown = nullptr;
        QTRY_VERIFY((shown = chat.find("chat")->findChild<QObject *>(QStringLiteral("messageMenu"))) &&
                    shown->property("opened").toBool());
        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown->property("visible").toBool());
        QTRY_COMPARE(focused()->objectName(), QStringLiteral("moreButton"));
        // An entry chosen with the keys ("复制") gives it back there too.
        QTest::keyClick(chat.window.get(), Qt::Key_Space);
        QTRY_VERIFY(shown->property("opened").toBool());
        QTest::keyClick(chat.window.get(), Qt::Key_Down);
        QTest::keyClick(chat.window.get(), Qt::Key_Return);
        QTRY_VERIFY(!shown->property("visible").toBool());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("older words"));
        QTRY_COMPARE(focused()->objectName(), QStringLiteral("moreButton"));
        // Opened with Shift+F10 on the message, it gives the focus back to the message.
        QTest::keyClick(chat.window.get(), Qt::Key_Backtab);
        QCOMPARE(focused(), chat.rowOf(older.id));
        QTest::keyClick(chat.window.get(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(shown->property("opened").toBool());
        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown->property("visible").toBool());
        QTRY_COMPARE(focused(), chat.rowOf(older.id));
        QTest::keyClick(chat.window.get(), Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), QStringLiteral("moreButton"));
        QTest::keyClick(chat.window.get(), Qt::Key_Tab);
        QTRY_VERIFY(isWithin(focused(), input));

        // From the header the next stop is the list, at its current message.
        chat.find("safetyNumberButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(chat.window.get(), Qt::Key_Tab);
        QCOMPARE(focused(), chat.rowOf(older.id));
        QVERIFY(chat.rowOf(newest.id));
    }

    // Tab runs in reading order: from the header to the focused message, through the
    // controls inside that message, out to the input row; Shift+Tab the same way back.
    // The list is entered at its focused message from either side, and no other
    // message's controls are stops.
    void tabRunsThroughTheFocusedMessageInReadingOrder()
    {
        storedFile(*_gus, *_alice, QStringLiteral("港口.png"), pictureBytes(300, 200));
        storedFile(*_gus, *_alice, QStringLiteral("清单.txt"), QByteArray("list"));
        await(_gus->messaging().sendText(_alice->id(), QStringLiteral("悄悄话"), _alice->publicKey(),
                                         std::nullopt, std::nullopt, true));
        _send(*_gus, *_alice, QStringLiteral("last words"));
        ChatWindow chat(_server->baseUrl(), "alice", *_gus, chatView);
        QVERIFY(chat.window);
        QVERIFY(QTest::qWaitForWindowExposed(chat.window.get()));
        QTRY_COMPARE(chat.rows(), 4);
        QTRY_COMPARE(chat.row(0)->property("text").toString(), QStringLiteral("last words"));
        QQuickItem *input = chat.find("inputRow");
        QQuickItem *header = chat.find("safetyNumberButton");
        const auto focused = [&chat] { return chat.window->activeFocusItem(); };
        // The stops `key` passes inside row `index`, until the focus leaves it.
        const auto walk = [&](int index, Qt::Key key) {
            QStringList stops;
            for (int i = 0; i < 8; ++i) {
                QTest::keyClick(chat.window.get(), key);
                QQuickItem *at = focused();
                if (!isWithin(at, chat.row(index)))
                    break;
                stops << (at == chat.row(index) ? QStringLiteral("message") : at->objectName());
            }
            return stops;
        };

        header->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(chat.window.get(), Qt::Key_Tab);
        QCOMPARE(focused(), chat.row(0));
        // Newest first: a text, a hidden burn-after-read text, a file, a picture.
        const QList<QStringList> controls{{"moreButton"},
                                          {"burnCover", "moreButton"},
                                          {"fileDownload", "moreButton"},
                                          {"pictureTile", "pictureDownload", "moreButton"}};
        for (int index = 0; index < controls.size(); ++index) {
            if (index > 0) {
                QTest::keyClick(chat.window.get(), Qt::Key_Up);
                QCOMPARE(focused(), chat.row(index));
            }
            QCOMPARE(walk(index, Qt::Key_Tab), controls[index]);
            QVERIFY(isWithin(focused(), input));
            QTest::keyClick(chat.window.get(), Qt::Key_Backtab);
            QCOMPARE(focused(), chat.row(index));
            for (qsizetype i = 0; i < controls[index].size(); ++i)
                QTest::keyClick(chat.window.get(), Qt::Key_Tab);
            QStringList back = controls[index].mid(0, controls[index].size() - 1);
            std::reverse(back.begin(), back.end());
            QCOMPARE(walk(index, Qt::Key_Backtab), back << QStringLiteral("message"));
            QCOMPARE(focused(), header);
            QTest::keyClick(chat.window.get(), Qt::Key_Tab);
            QCOMPARE(focused(), chat.row(index));
        }
    }
};

QTEST_MAIN(ChatViewTest)
#include "tst_chat_view.moc"
