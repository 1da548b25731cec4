// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every screen in the light and the dark theme, in Chinese and in English,
// offscreen with the software renderer, and writes one PNG per view, language and
// theme. The signed-out views talk to a server that never answers; the signed-in ones
// to a parlo-server filled with conversations as clients fill it.
// Each view in Chinese in the light theme is then walked as a screen reader and a keyboard user
// go through it; a text a reader is not given, a control without role, name, Tab stop
// or focus ring, a dialog or page without a name or a button inside a button fails the run.
// With "--shard K/N" a run renders every N-th view only, from the K-th: runs side by
// side share the waiting.

#include "accessibility_walk.h"
#include "app_state_provider.h"
#include "crypto/base64.h"
#include "crypto/primitives.h"
#include "screens/chat/chat_view_state.h"
#include "seeded_server.h"
#include "services/key_pins.h"
#include "services/unread_store.h"
#include "ui/language_provider.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <iterator>
#include <memory>
#include <vector>

namespace {

struct Shot {
    const char *name;
    const char *source;
    int settleMs; // at most, after the first frame and each step, until the window is still; the splash is
                  // only there for that frame
    QPoint page;  // a point that shows the page colour (in a dialog: the dialog's own); none under an overlay
    QVariantMap properties = {};
    // What a user does before the picture, steps apart by ";": "select:USERNAME",
    // "open:TITLE", "devices", one of the account verbs of `actOnAccount`, then in
    // the open chat "menu:TEXT", "forward:TEXT", "reveal", "pending:NAME:PERCENT",
    // "drag", "view:latest", "send:TEXT" or "safety" (the safety number).
    // Also "search:QUERY" (the home lists' filter) and "tab:COUNT" (presses of Tab).
    // In the open chat also "earlier" (scrolled to its top while the server holds the
    // older page back until the picture is taken), "find:QUERY" (the chat's search) and
    // "draft:TEXT" (typed and not sent).
    QString action = {};
};

// The server of the signed-in views, and whether a shot holds its answers back.
const parlo::test::SeededServer *seededServer = nullptr;
bool serverHeld = false;

const Shot signedOutShots[] = {
    {"splash", "qrc:/shots/SplashShot.qml", 0, {1, 1}},
    {"controls", "qrc:/shots/Gallery.qml", 400, {1, 1}},
    {"dialog", "qrc:/shots/DialogShot.qml", 400, {106, 200}},
    {"login", "qrc:/shots/LoginShot.qml", 600, {1, 1}},
    {"register", "qrc:/shots/RegisterShot.qml", 600, {1, 1}},
};

// The signed-in views wait for the lists and the history to arrive and be decrypted.
constexpr int signedInSettleMs = 2500;

struct Theme {
    const char *name;
    bool dark;
    QRgb page;
};

const Theme themes[] = {{"light", false, 0xFFFFFFFF}, {"dark", true, 0xFF212121}};

// Each view in Chinese, the texts' own language, and in English: "NAME-THEME.png"
// and "NAME-en-THEME.png".
struct ShotLanguage {
    const char *suffix;
    const char *choice;
};

const ShotLanguage languages[] = {{"", "zh_CN"}, {"-en", "en"}};

// Shows the window and runs the event loop until its first frame is on screen.
bool showFirstFrame(QQuickWindow *window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
    window->show();
    return loop.exec() == 0;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the window has drawn nothing new for a while (what it
// waits for has arrived and been drawn, its animations have ended), for `limitMs` at
// most: a view whose spinner turns is taken at the limit.
void settleUntilStill(QQuickWindow *window, int limitMs)
{
    constexpr int stillMs = 600;
    QEventLoop loop;
    QTimer still;
    still.setSingleShot(true);
    still.setInterval(stillMs);
    QObject::connect(&still, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(window, &QQuickWindow::frameSwapped, &still, qOverload<>(&QTimer::start));
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    still.start();
    loop.exec();
}

// Keeps the run away from the user's own preferences and folders.
void isolate(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QStandardPaths::setTestModeEnabled(true);
}

// The first object under `object` whose C++ class is `className`, through object
// children and through items (a loaded item need not be its loader's object child).
QObject *findByClass(QObject *object, const char *className)
{
    if (qstrcmp(object->metaObject()->className(), className) == 0)
        return object;
    for (QObject *child : object->children()) {
        if (QObject *found = findByClass(child, className))
            return found;
    }
    QList<QQuickItem *> items;
    if (auto *item = qobject_cast<QQuickItem *>(object))
        items = item->childItems();
    else if (auto *window = qobject_cast<QQuickWindow *>(object))
        items = {window->contentItem()};
    for (QQuickItem *item : std::as_const(items)) {
        if (item->parent() == object)
            continue; // seen as an object child
        if (QObject *found = findByClass(item, className))
            return found;
    }
    return nullptr;
}

// The home screen state inside a gate, found by its type: the shots drive it as a
// user's click would.
QObject *homeState(QObject *root)
{
    return findByClass(root, "parlo::HomeScreenState");
}

// The id of the open chat's first message for which `matches(row)` holds, or -1.
template <typename Matches> double findMessage(QObject *chat, Matches matches)
{
    const auto *rows = chat->property("messages").value<QAbstractItemModel *>();
    for (int row = 0; rows && row < rows->rowCount(); ++row) {
        if (matches(rows->index(row, 0)))
            return rows->index(row, 0).data(rows->roleNames().key("messageId")).toDouble();
    }
    return -1;
}

// A step inside the open chat: the message menu at the newest own message's
// corner, the forward picker for a message, or opening the burn-after-read text.
bool actOnMessage(QObject *root, const QString &verb, const QString &argument)
{
    QObject *chat = findByClass(root, "parlo::ChatViewState");
    if (!chat)
        return false;
    const auto *rows = chat->property("messages").value<QAbstractItemModel *>();
    const int textRole = rows ? rows->roleNames().key("text", -1) : -1;
    const double byText =
        findMessage(chat, [&](const QModelIndex &row) { return row.data(textRole).toString() == argument; });
    if (verb == QLatin1String("reveal")) {
        const int hidden = rows ? rows->roleNames().key("burnHidden", -1) : -1;
        const double id =
            findMessage(chat, [&](const QModelIndex &row) { return row.data(hidden).toBool(); });
        return id >= 0 && QMetaObject::invokeMethod(chat->property("burns").value<QObject *>(), "reveal",
                                                    Q_ARG(double, id));
    }
    if (byText < 0)
        return false;
    if (verb == QLatin1String("forward"))
        return QMetaObject::invokeMethod(chat->property("actions").value<QObject *>(), "choose",
                                         Q_ARG(QString, QStringLiteral("forward")), Q_ARG(double, byText));
    auto *view = chat->property("view").value<QQuickItem *>();
    return view &&
           QMetaObject::invokeMethod(view, "messageMenuRequested", Q_ARG(double, byText),
                                     Q_ARG(double, view->width() - 170), Q_ARG(double, view->height() - 150));
}

// The conversation row titled `title` in the home screen's list, or -1.
int conversationRow(QObject *state, const QString &title)
{
    const auto *model = state->property("conversations").value<QAbstractItemModel *>();
    if (!model)
        return -1;
    const int role = model->roleNames().key("displayName", -1);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(role).toString() == title)
            return row;
    }
    return -1;
}

// The state of the chat view shown; views made by a repeater are found through the
// item tree, not the object tree.
parlo::ChatViewState *shownChat(QQuickItem *item)
{
    if (auto *chat = item->property("chatState").value<parlo::ChatViewState *>())
        return chat;
    for (QQuickItem *child : item->childItems()) {
        if (parlo::ChatViewState *chat = shownChat(child))
            return chat;
    }
    return nullptr;
}

// The object named `name` anywhere under `root`.
QObject *named(QObject *root, const char *name)
{
    return root->findChild<QObject *>(QLatin1String(name));
}

// Delegates of a list are reached through the items, not the objects.
QQuickItem *itemNamed(QQuickItem *item, const char *name)
{
    if (item->objectName() == QLatin1String(name))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

// In the open chat: an upload under way, files dragged over it from another
// program, or its newest picture opened in the viewer.
bool actInChat(QQuickWindow *window, const QString &action)
{
    parlo::ChatViewState *chat = shownChat(window->contentItem());
    if (!chat)
        return false;
    const QStringList words = action.split(QLatin1Char(':'));
    if (words.first() == QLatin1String("pending") && words.size() == 3) {
        chat->messages()->addPending({-1, words[1], 48'234'496, false, words[2].toDouble() / 100});
        return true;
    }
    if (words.first() == QLatin1String("drag")) {
        // Lives with the window, which may ask for the dragged data while it draws.
        auto *files = new QMimeData;
        files->setParent(window);
        files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/行程照片.zip"))});
        QDragEnterEvent enter(QPoint(window->width() * 2 / 3, window->height() / 2), Qt::CopyAction, files,
                              Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        return true;
    }
    if (words.first() == QLatin1String("earlier")) {
        auto *list = qobject_cast<QQuickItem *>(itemNamed(window->contentItem(), "messageList"));
        if (!seededServer || !list)
            return false;
        seededServer->hold(true);
        serverHeld = true;
        // The oldest rows are at the list's end, at the top.
        return QMetaObject::invokeMethod(list, "positionViewAtEnd");
    }
    if (words.first() == QLatin1String("find") && words.size() == 2) {
        auto *view = chat->property("view").value<QQuickItem *>();
        if (!view || !QMetaObject::invokeMethod(view, "openSearch"))
            return false;
        chat->search()->setQuery(words[1]);
        return true;
    }
    if (words.first() == QLatin1String("draft") && words.size() == 2) {
        chat->composer()->setText(words[1]);
        return true;
    }
    if (words.first() == QLatin1String("send") && words.size() == 2) {
        chat->composer()->setText(words[1]);
        chat->composer()->submit();
        return true;
    }
    if (words.first() == QLatin1String("view")) {
        const QList<parlo::Message> &messages = chat->messages()->messages();
        for (auto m = messages.crbegin(); m != messages.crend(); ++m) {
            if (m->type == QLatin1String("image")) {
                chat->pictures()->open(double(m->id));
                return true;
            }
        }
    }
    return false;
}

bool press(QObject *root, const char *button)
{
    QObject *item = named(root, button);
    return item && QMetaObject::invokeMethod(item, "clicked");
}

// The account drawer and what it leads to, reached as a user clicks through them:
// "drawer", "friends", "friends-menu", "invites", "settings", "language" (its
// dialog), "storage", "storage-cleared" (after "全部清理") and "profile".
bool actOnAccount(QObject *root, const QString &action)
{
    // Its items are built when it first opens, so every way on starts with opening it.
    if (!QMetaObject::invokeMethod(named(root, "accountDrawer"), "open"))
        return false;
    if (action == QLatin1String("drawer"))
        return true;
    if (action == QLatin1String("friends"))
        return press(root, "friendListItem");
    if (action == QLatin1String("friends-menu")) {
        if (!press(root, "friendListItem"))
            return false;
        settle(600); // the rows are built with the list's first layout
        auto *window = qobject_cast<QQuickWindow *>(root);
        QQuickItem *row = window ? itemNamed(window->contentItem(), "friendRow") : nullptr;
        return row && QMetaObject::invokeMethod(row, "menuRequested", Q_ARG(QPointF, QPointF(120, 40)));
    }
    if (action == QLatin1String("invites"))
        return press(root, "inviteCodeItem");
    if (!press(root, "settingsItem"))
        return false;
    if (action == QLatin1String("settings"))
        return true;
    if (action == QLatin1String("profile"))
        return press(root, "profileEntry");
    if (action == QLatin1String("language")) {
        settle(600); // the page takes the focus once it has slid in; the dialog takes it after
        return press(root, "languageEntry");
    }
    if (!press(root, "storageEntry"))
        return false;
    if (action == QLatin1String("storage"))
        return true;
    if (action != QLatin1String("storage-cleared"))
        return false;
    settle(1000);
    QObject *storage = named(root, "storageScreen");
    QObject *state = storage ? storage->property("storage").value<QObject *>() : nullptr;
    return state && QMetaObject::invokeMethod(state, "clearAll");
}

// One step of a shot. A conversation opens the way the shot asks: "select:USERNAME"
// as adding a friend does in the wide layout, "open:TITLE" as a tap on its row in
// the compact one.
bool act(QObject *root, const QString &action)
{
    const QString verb = action.section(QLatin1Char(':'), 0, 0);
    const QString name = action.section(QLatin1Char(':'), 1);
    if (verb == QLatin1String("menu") || verb == QLatin1String("forward") || verb == QLatin1String("reveal"))
        return actOnMessage(root, verb, name);
    if (verb == QLatin1String("pending") || verb == QLatin1String("drag") || verb == QLatin1String("view"))
        return actInChat(qobject_cast<QQuickWindow *>(root), action);
    if (verb == QLatin1String("send") || verb == QLatin1String("earlier") || verb == QLatin1String("find") ||
        verb == QLatin1String("draft"))
        return actInChat(qobject_cast<QQuickWindow *>(root), action);
    if (verb == QLatin1String("safety")) {
        auto *window = qobject_cast<QQuickWindow *>(root);
        QQuickItem *button = window ? itemNamed(window->contentItem(), "safetyNumberButton") : nullptr;
        return button && QMetaObject::invokeMethod(button, "clicked");
    }
    QObject *state = homeState(root);
    if (!state)
        return false;
    if (verb == QLatin1String("devices"))
        return QMetaObject::invokeMethod(state, "openMyDevices");
    if (verb == QLatin1String("select"))
        return QMetaObject::invokeMethod(state, "selectByUsername", Q_ARG(QString, name));
    if (verb == QLatin1String("search")) {
        auto *shown = state->property("shown").value<QObject *>();
        return shown && shown->setProperty("query", name);
    }
    if (verb == QLatin1String("tab")) {
        for (int i = 0; i < name.toInt(); ++i)
            QTest::keyClick(qobject_cast<QQuickWindow *>(root), Qt::Key_Tab);
        return true;
    }
    if (action.startsWith(QLatin1String("open:"))) {
        const int row = conversationRow(state, name);
        return row >= 0 && QMetaObject::invokeMethod(state, "activate", Q_ARG(int, row));
    }
    return actOnAccount(root, action);
}

// Renders `shot` in both languages and both themes into `folder`, each in an engine
// of its own whose AppState `factory` makes. Returns the number of failures, or -1
// when the view cannot be drawn at all.
int render(const Shot &shot, const QString &folder, const parlo::AppStateProvider::Factory &factory)
{
    int failures = 0;
    for (const ShotLanguage &language : languages) {
        for (const Theme &theme : themes) {
            parlo::AppStateProvider::setFactory(factory);
            QQmlEngine engine;
            engine.addImportPath(QStringLiteral(PARLO_IMPORT_DIR));
            QQmlComponent component(&engine, QUrl(QString::fromLatin1(shot.source)));
            // The module is loaded with the component: its singleton is known from here on.
            if (auto *chosen = engine.singletonInstance<parlo::LanguageProvider *>(
                    qmlTypeId("Parlo", 1, 0, "Language"))) {
                chosen->setChoice(QString::fromLatin1(language.choice));
                // In place before the view computes any text.
                QCoreApplication::sendPostedEvents(chosen, QEvent::MetaCall);
            }
            QVariantMap properties = shot.properties;
            properties.insert(QStringLiteral("dark"), theme.dark);
            std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
            auto *window = qobject_cast<QQuickWindow *>(root.get());
            if (!window) {
                QTextStream(stderr) << shot.source << ": " << component.errorString() << '\n';
                return -1;
            }
            if (!showFirstFrame(window)) {
                QTextStream(stderr) << shot.source << ": no frame drawn\n";
                return -1;
            }
            if (shot.settleMs > 0)
                settleUntilStill(window, shot.settleMs);
            const QStringList steps = shot.action.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString &step : steps) {
                // What the step needs (a row, a decrypted text) may still be on its way.
                const QDeadlineTimer patience(15000);
                while (!act(root.get(), step)) {
                    if (patience.hasExpired()) {
                        QTextStream(stderr) << shot.name << ": cannot " << step << '\n';
                        return -1;
                    }
                    settle(100);
                }
                settleUntilStill(window, shot.settleMs);
            }
            const QImage image = window->grabWindow();
            if (serverHeld) {
                seededServer->hold(false);
                serverHeld = false;
            }
            const QString path = QDir(folder).filePath(QStringLiteral("%1%2-%3.png")
                                                           .arg(QString::fromLatin1(shot.name),
                                                                QString::fromLatin1(language.suffix),
                                                                QString::fromLatin1(theme.name)));
            if (!image.save(path)) {
                QTextStream(stderr) << "cannot write " << path << '\n';
                return -1;
            }
            const QRgb page = shot.page.x() < 0 ? theme.page : image.pixel(shot.page);
            if (page != theme.page) {
                QTextStream(stderr) << path << ": page colour #" << QString::number(page, 16)
                                    << ", expected #" << QString::number(theme.page, 16) << '\n';
                ++failures;
            }
            QTextStream(stdout) << path << '\n';
            if (theme.dark || language.suffix[0] != '\0')
                continue;
            // What a reader is told first: the keyboard walk moves the focus.
            const QStringList faults =
                parlo::test::exposureFaults(window) + parlo::test::accessibilityFaults(window);
            for (const QString &fault : faults)
                QTextStream(stderr) << shot.name << ": " << fault << '\n';
            failures += faults.isEmpty() ? 0 : 1;
        }
    }
    return failures;
}

// Which views this run renders, counted over all of them in order.
struct Shard {
    int index = 0; // from 0
    int count = 1;
    int seen = 0;

    bool takesNext() { return seen++ % count == index; }
};

Shard shard;

// Renders each of `shots` that falls to this run; the total of failures, or -1.
int renderAll(const std::vector<Shot> &shots, const QString &folder,
              const parlo::AppStateProvider::Factory &factory)
{
    int failures = 0;
    for (const Shot &shot : shots) {
        if (!shard.takesNext())
            continue;
        const int result = render(shot, folder, factory);
        if (result < 0)
            return -1;
        failures += result;
    }
    return failures;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    isolate(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // A blinking text cursor would keep a window from ever being still.
    QGuiApplication::styleHints()->setCursorFlashTime(0);

    QStringList args = app.arguments().mid(1);
    if (const qsizetype at = args.indexOf(QStringLiteral("--shard")); at >= 0 && at + 1 < args.size()) {
        const QStringList parts = args.at(at + 1).split(QLatin1Char('/'));
        shard.index = parts.value(0).toInt() - 1;
        shard.count = parts.value(1).toInt();
        if (parts.size() != 2 || shard.count < 1 || shard.index < 0 || shard.index >= shard.count) {
            QTextStream(stderr) << "--shard takes K/N with 1 <= K <= N\n";
            return 2;
        }
        args.remove(at, 2);
    }
    const QString folder = args.isEmpty() ? QStringLiteral(PARLO_SCREENSHOT_DIR) : args.first();
    if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "cannot create " << folder << '\n';
        return 1;
    }

    // A server that accepts and never answers keeps the forms busy for their shots.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    const QUrl silentUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    const QString preferences = home.filePath(QStringLiteral("preferences"));
    const int signedOut =
        renderAll({std::begin(signedOutShots), std::end(signedOutShots)}, folder, [silentUrl, preferences] {
            return std::make_unique<parlo::AppState>(
                parlo::StorageLocation{preferences, false},
                parlo::AppStateOptions{.serverBaseUrl = silentUrl, .lan = std::nullopt});
        });
    if (signedOut < 0)
        return 1;
    // The README's sign-in picture names the server the build talks to, not the silent one.
    const int signIn =
        renderAll({{"sign-in", "qrc:/shots/SignInShot.qml", 600, {1, 1}}}, folder, [preferences] {
            return std::make_unique<parlo::AppState>(parlo::StorageLocation{preferences, false},
                                                     parlo::AppStateOptions{.lan = std::nullopt});
        });
    if (signIn < 0)
        return 1;

    parlo::test::SeededServer seeded;
    try {
        seeded.fill();
    } catch (const std::exception &e) {
        QTextStream(stderr) << "cannot fill the server: " << e.what() << '\n';
        return 1;
    }
    seededServer = &seeded;
    const QVariantMap compact{{QStringLiteral("width"), 420}, {QStringLiteral("height"), 760}};
    // Room for the pictures and files of both sides.
    const QVariantMap tall{{QStringLiteral("width"), 1280}, {QStringLiteral("height"), 1200}};
    const QVariantMap highContrast{{QStringLiteral("highContrast"), true}};
    const std::vector<Shot> signedInShots{
        {"home-wide-welcome", "qrc:/shots/HomeShot.qml", signedInSettleMs, {700, 40}},
        {"home-wide-chat",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         {},
         QStringLiteral("select:alice")},
        {"home-compact", "qrc:/shots/HomeShot.qml", signedInSettleMs, {200, 30}, compact},
        {"chat-page",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {200, 30},
         compact,
         QStringLiteral("open:Alice Martin")},
        {"chat-media",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         tall,
         QStringLiteral("select:alice")},
        {"chat-pending",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         {},
         QStringLiteral("select:alice;pending:行程视频.mp4:40")},
        {"chat-drop",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {-1, -1},
         {},
         QStringLiteral("select:alice;drag")},
        {"image-viewer",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {-1, -1},
         {},
         QStringLiteral("select:alice;view:latest")},
        {"chat-earlier",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         {},
         QStringLiteral("select:marco.rossi;earlier")},
        {"chat-search",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         {},
         QStringLiteral("select:alice;find:周六")},
        {"message-menu-own-text",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         {},
         QStringLiteral("select:alice;menu:收到，周六见 👋")},
        {"burn-hidden",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {200, 30},
         compact,
         QStringLiteral("open:Alice Martin")},
        // Taken within the five seconds: the window closes before the text burns.
        {"burn-revealed",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         {},
         QStringLiteral("select:alice;reveal")},
        // In a dialog the page colour is the dialog's own.
        {"device-picker-rows",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {476, 360},
         {},
         QStringLiteral("devices")},
        {"forward-picker-rows",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {476, 360},
         {},
         QStringLiteral("select:alice;forward:收到，周六见 👋")},
        {"search-wide",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         {},
         QStringLiteral("search:li")},
        {"search-compact",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {200, 30},
         compact,
         QStringLiteral("search:li")},
        {"focus-ring", "qrc:/shots/HomeShot.qml", signedInSettleMs, {700, 40}, {}, QStringLiteral("tab:6")},
        // The drawer dims the page behind it.
        {"drawer", "qrc:/shots/HomeShot.qml", signedInSettleMs, {-1, -1}, {}, QStringLiteral("drawer")},
        {"friend-list",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {476, 360},
         {},
         QStringLiteral("friends")},
        {"friend-list-menu",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {476, 360},
         {},
         QStringLiteral("friends-menu")},
        {"invite-codes",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {466, 360},
         {},
         QStringLiteral("invites")},
        {"settings", "qrc:/shots/HomeShot.qml", signedInSettleMs, {5, 700}, {}, QStringLiteral("settings")},
        {"profile", "qrc:/shots/HomeShot.qml", signedInSettleMs, {5, 700}, {}, QStringLiteral("profile")},
        {"language-dialog",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {-1, -1},
         {},
         QStringLiteral("language")},
        {"high-contrast-home", "qrc:/shots/HomeShot.qml", signedInSettleMs, {700, 40}, highContrast},
        {"high-contrast-chat",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         highContrast,
         QStringLiteral("select:alice")},
        {"high-contrast-settings",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {5, 700},
         highContrast,
         QStringLiteral("settings")},
        {"storage", "qrc:/shots/HomeShot.qml", signedInSettleMs, {5, 700}, {}, QStringLiteral("storage")},
        // Last: it empties the save folders.
        {"storage-empty",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {5, 700},
         {},
         QStringLiteral("storage-cleared")},
    };
    const QUrl seededUrl = seeded.url();
    const QString signedInPreferences = seeded.preferences();
    const int signedIn = renderAll(signedInShots, folder, [seededUrl, signedInPreferences] {
        return std::make_unique<parlo::AppState>(
            parlo::StorageLocation{signedInPreferences, false},
            parlo::AppStateOptions{.serverBaseUrl = seededUrl, .lan = std::nullopt});
    });
    if (signedIn < 0)
        return 1;

    // Unread marks: a copy of xiaolin's installation that has seen none of the friends' messages yet.
    const std::vector<Shot> unreadShots{
        {"unread-wide", "qrc:/shots/HomeShot.qml", signedInSettleMs, {700, 40}},
        {"unread-compact", "qrc:/shots/HomeShot.qml", signedInSettleMs, {200, 30}, compact},
    };
    const QString unreadPreferences = home.filePath(QStringLiteral("unread"));
    QDir().mkpath(unreadPreferences);
    for (const QFileInfo &file : QDir(signedInPreferences).entryInfoList(QDir::Files))
        QFile::copy(file.filePath(), QDir(unreadPreferences).filePath(file.fileName()));
    parlo::UnreadStore(parlo::StorageLocation{unreadPreferences, false}, seeded.mySession().userId).save({});
    const int unread = renderAll(unreadShots, folder, [seededUrl, unreadPreferences] {
        return std::make_unique<parlo::AppState>(
            parlo::StorageLocation{unreadPreferences, false},
            parlo::AppStateOptions{.serverBaseUrl = seededUrl, .lan = std::nullopt});
    });
    if (unread < 0)
        return 1;

    // A draft: a copy of xiaolin's installation, so that the other views do not show it.
    const std::vector<Shot> draftShots{
        {"home-draft",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         {},
         QStringLiteral("select:王芳;draft:周六记得带上相机，还有充电器")},
    };
    const QString draftPreferences = home.filePath(QStringLiteral("draft"));
    QDir().mkpath(draftPreferences);
    for (const QFileInfo &file : QDir(signedInPreferences).entryInfoList(QDir::Files))
        QFile::copy(file.filePath(), QDir(draftPreferences).filePath(file.fileName()));
    const int draft = renderAll(draftShots, folder, [seededUrl, draftPreferences] {
        return std::make_unique<parlo::AppState>(
            parlo::StorageLocation{draftPreferences, false},
            parlo::AppStateOptions{.serverBaseUrl = seededUrl, .lan = std::nullopt});
    });
    if (draft < 0)
        return 1;

    // The pickers with nothing to offer (a user without friends or other devices) and
    // with a failed request (a server that is gone), each over a session of its own.
    const std::vector<Shot> emptyPickers{
        {"device-picker-empty",
         "qrc:/shots/PickerShot.qml",
         signedInSettleMs,
         {116, 240},
         {{QStringLiteral("picker"), QStringLiteral("device")}}},
        {"forward-picker-empty",
         "qrc:/shots/PickerShot.qml",
         signedInSettleMs,
         {116, 240},
         {{QStringLiteral("picker"), QStringLiteral("forward")}}},
    };
    const std::vector<Shot> failedPickers{
        {"device-picker-error",
         "qrc:/shots/PickerShot.qml",
         signedInSettleMs,
         {116, 240},
         {{QStringLiteral("picker"), QStringLiteral("device")}}},
        {"forward-picker-error",
         "qrc:/shots/PickerShot.qml",
         signedInSettleMs,
         {116, 240},
         {{QStringLiteral("picker"), QStringLiteral("forward")}}},
    };
    const auto signedInAs =
        [preferences = home.filePath(QStringLiteral("pickers"))](QUrl server, parlo::SessionData session) {
            return [=] {
                auto state = std::make_unique<parlo::AppState>(
                    parlo::StorageLocation{preferences, false},
                    parlo::AppStateOptions{.serverBaseUrl = server, .lan = std::nullopt, .realtime = false});
                // As a sign-in leaves it: the requests carry the session's token.
                state->api().setToken(session.token);
                state->onAuthenticated(session);
                return state;
            };
        };
    const int empty = renderAll(emptyPickers, folder, signedInAs(seededUrl, seeded.newcomerSession()));
    QTcpServer gone;
    gone.listen(QHostAddress::LocalHost);
    const QUrl goneUrl(QStringLiteral("http://127.0.0.1:%1").arg(gone.serverPort()));
    gone.close();
    const int failed = renderAll(failedPickers, folder, signedInAs(goneUrl, seeded.mySession()));
    if (empty < 0 || failed < 0)
        return 1;

    // Alice's key as this computer first saw it is not the one the server presents now.
    const std::vector<Shot> keyChangeShots{
        {"key-change-banner",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {700, 40},
         {},
         QStringLiteral("select:alice")},
        {"key-change-confirm",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {-1, -1},
         {},
         QStringLiteral("select:alice;send:门禁密码是 4821")},
        {"safety-number-dialog",
         "qrc:/shots/HomeShot.qml",
         signedInSettleMs,
         {452, 360},
         {},
         QStringLiteral("select:alice;safety")},
    };
    const QString stalePin = parlo::encodeBase64(parlo::crypto::x25519PublicKey(
        parlo::crypto::clampPrivateKey(parlo::crypto::randomBytes(parlo::crypto::keySize))));
    parlo::KeyPins(parlo::StorageLocation{home.filePath(QStringLiteral("pickers")), false},
                   seeded.mySession().userId)
        .setPin(seeded.aliceId(), {stalePin, false, {}});
    const int keyChange = renderAll(keyChangeShots, folder, signedInAs(seededUrl, seeded.mySession()));
    if (keyChange < 0)
        return 1;
    return signedOut + signIn + signedIn + unread + draft + empty + failed + keyChange == 0 ? 0 : 1;
}
