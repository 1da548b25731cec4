#include "app_state_provider.h"
#include "coro_test.h"
#include "models/file_metadata.h"
#include "qml_warnings.h"
#include "screens/chat/chat_view_state.h"
#include "server_process.h"
#include "signed_in_client.h"
#include "test_files.h"
#include "test_paths.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace parlo;
using namespace parlo::test;

namespace {

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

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
    std::unique_ptr<SignedInClient> _alice, _bob, _carol;

    Message _send(SignedInClient &from, const SignedInClient &to, const QString &text)
    {
        return await(from.messaging().sendText(to.id(), text, to.publicKey(), std::nullopt, std::nullopt));
    }

private slots:
    void init() { failOnQmlWarnings(); }

    void initTestCase()
    {
        _server = std::make_unique<ServerProcess>(QStringList{"I1", "I2", "I3"}, _serverData.path());
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        for (auto [client, name, invite] :
             {std::tuple{&_alice, "alice", "I1"}, {&_bob, "bob", "I2"}, {&_carol, "carol", "I3"}}) {
            *client = std::make_unique<SignedInClient>(_server->baseUrl());
            (*client)->registerAccount(QString::fromLatin1(name), QString::fromLatin1(invite));
        }
        await(_alice->messaging().addFriend("bob"));
        await(_alice->messaging().addFriend("carol"));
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
        // From the keyboard: the menu key on the focused message.
        chat.row(0)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(chat.window.get(), Qt::Key_Menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        // An entry chosen reaches the chat's actions: "转发" opens the forward picker.
        QVERIFY(QMetaObject::invokeMethod(menu, "chosen", Q_ARG(QString, QStringLiteral("forward"))));
        QObject *picker = nullptr;
        QTRY_VERIFY((picker = chat.find("chat")->findChild<QObject *>(QStringLiteral("forwardPicker"))) &&
                    picker->property("opened").toBool());
        QTest::keyClick(chat.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!picker->property("visible").toBool());

        // A screen reader reads a message's text, but only the kind of a hidden one.
        const auto spoken = [&chat](int row) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(chat.row(row));
            return face ? face->text(QAccessible::Name) : QString();
        };
        QCOMPARE(spoken(0), QStringLiteral("plain words"));
        QCOMPARE(spoken(1), QStringLiteral("阅后即焚消息"));

        // The hidden text opens on a click and says it is about to burn.
        QQuickItem *cover = nullptr;
        QTRY_VERIFY((cover = findItem(chat.row(1), QStringLiteral("burnCover"))));
        QCOMPARE(cover->property("text").toString(), QStringLiteral("🔥 阅后即焚 · 点击查看"));
        QTest::mouseClick(chat.window.get(), Qt::LeftButton, {},
                          cover->mapToScene(QPointF(cover->width() / 2, cover->height() / 2)).toPoint());
        QTRY_COMPARE(chat.row(1)->property("text").toString(), QStringLiteral("🔥 看完就烧"));
        QTRY_VERIFY(findItem(chat.row(1), QStringLiteral("burnCountdown")));
        QCOMPARE(spoken(1), QStringLiteral("🔥 看完就烧"));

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
};

QTEST_MAIN(ChatViewTest)
#include "tst_chat_view.moc"
