// Renders every screen in the light and the dark theme, offscreen with the software
// renderer, and writes one PNG per view and theme. The signed-out views talk to a
// server that never answers; the signed-in ones to a parlo-server filled with
// conversations as clients fill it.

#include "app_state_provider.h"
#include "seeded_server.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <iterator>
#include <memory>
#include <vector>

namespace {

struct Shot {
    const char *name;
    const char *source;
    int settleMs; // after the first frame, for animations; the splash is only there for that frame
    QPoint page;  // a point that shows the page colour (in a dialog: the dialog's own)
    QVariantMap properties = {};
    // What a user does before the picture: "select:USERNAME", "open:TITLE", or one of
    // the account verbs of `actOnAccount`.
    QString action = {};
};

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

// Keeps the run away from the user's own preferences and folders.
void isolate(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QStandardPaths::setTestModeEnabled(true);
}

// The home screen state inside a gate, found by its type: the shots drive it as a
// user's click would.
QObject *homeState(QObject *root)
{
    for (QObject *child : root->findChildren<QObject *>()) {
        if (qstrcmp(child->metaObject()->className(), "parlo::HomeScreenState") == 0)
            return child;
    }
    return nullptr;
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

bool press(QObject *root, const char *button)
{
    QObject *item = named(root, button);
    return item && QMetaObject::invokeMethod(item, "clicked");
}

// The account drawer and what it leads to, reached as a user clicks through them:
// "drawer", "friends", "friends-menu", "invites", "settings", "storage",
// "storage-cleared" (after "全部清理") and "profile".
bool actOnAccount(QObject *root, const QString &action)
{
    if (action == QLatin1String("drawer"))
        return QMetaObject::invokeMethod(named(root, "accountDrawer"), "open");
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

// Opens a conversation the way the shot asks: "select:USERNAME" as adding a friend
// does in the wide layout, "open:TITLE" as a tap on its row in the compact one.
bool act(QObject *root, const QString &action)
{
    QObject *state = homeState(root);
    if (!state)
        return false;
    const QString name = action.section(QLatin1Char(':'), 1);
    if (action.startsWith(QLatin1String("select:")))
        return QMetaObject::invokeMethod(state, "selectByUsername", Q_ARG(QString, name));
    if (action.startsWith(QLatin1String("open:"))) {
        const int row = conversationRow(state, name);
        return row >= 0 && QMetaObject::invokeMethod(state, "activate", Q_ARG(int, row));
    }
    return actOnAccount(root, action);
}

// Renders `shot` in both themes into `folder`, each in an engine of its own whose
// AppState `factory` makes. Returns the number of failures, or -1 when the view
// cannot be drawn at all.
int render(const Shot &shot, const QString &folder, const parlo::AppStateProvider::Factory &factory)
{
    int failures = 0;
    for (const Theme &theme : themes) {
        parlo::AppStateProvider::setFactory(factory);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(PARLO_IMPORT_DIR));
        QQmlComponent component(&engine, QUrl(QString::fromLatin1(shot.source)));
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
            settle(shot.settleMs);
        if (!shot.action.isEmpty()) {
            if (!act(root.get(), shot.action)) {
                QTextStream(stderr) << shot.name << ": cannot " << shot.action << '\n';
                return -1;
            }
            settle(shot.settleMs);
        }
        const QImage image = window->grabWindow();
        const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(shot.name, theme.name));
        if (!image.save(path)) {
            QTextStream(stderr) << "cannot write " << path << '\n';
            return -1;
        }
        const QRgb page = image.pixel(shot.page);
        if (page != theme.page) {
            QTextStream(stderr) << path << ": page colour #" << QString::number(page, 16) << ", expected #"
                                << QString::number(theme.page, 16) << '\n';
            ++failures;
        }
        QTextStream(stdout) << path << '\n';
    }
    return failures;
}

// Renders each of `shots`; the total of failures, or -1.
int renderAll(const std::vector<Shot> &shots, const QString &folder,
              const parlo::AppStateProvider::Factory &factory)
{
    int failures = 0;
    for (const Shot &shot : shots) {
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

    const QStringList args = app.arguments();
    const QString folder = args.size() > 1 ? args.at(1) : QStringLiteral(PARLO_SCREENSHOT_DIR);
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

    parlo::test::SeededServer seeded;
    try {
        seeded.fill();
    } catch (const std::exception &e) {
        QTextStream(stderr) << "cannot fill the server: " << e.what() << '\n';
        return 1;
    }
    const QVariantMap compact{{QStringLiteral("width"), 420}, {QStringLiteral("height"), 760}};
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
        {"drawer", "qrc:/shots/HomeShot.qml", signedInSettleMs, {700, 40}, {}, QStringLiteral("drawer")},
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
    return signedOut + signedIn == 0 ? 0 : 1;
}
