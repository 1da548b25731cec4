// SPDX-License-Identifier: GPL-3.0-or-later
// The whole window in Chinese and in English: the language chosen in the
// settings applies to the open window at once (home, an open chat, the
// settings page, the sign-in screen), is remembered, and English texts fit
// where the Chinese ones did.

#include "accessibility_walk.h"
#include "app_state_provider.h"
#include "coro_test.h"
#include "find_item.h"
#include "qml_warnings.h"
#include "server_process.h"
#include "services/auth_service.h"
#include "services/session_store.h"
#include "services/settings_store.h"
#include "signed_in_client.h"
#include "test_paths.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// Clicks the item's centre, mapped from its own coordinates into the window's scene, so the press
// goes through normal hit-testing the way a user's would. For example, an item 100×40 placed at
// scene (10, 20) is clicked at (60, 40).
void click(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// An item counts as shown only if it and every ancestor up to the root are visible and not fully
// transparent. A single hidden or zero-opacity ancestor anywhere in the chain makes it false.
bool visibleInWindow(QQuickItem *item)
{
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        // Opacity is checked as well as visibility, because an item can still be visible while its
        // opacity is 0, for example while it fades.
        if (!up->isVisible() || up->opacity() <= 0)
            return false;
    }
    return true;
}

// Every text item drawn in the window, popups included.
QList<QQuickItem *> drawnTexts(QQuickWindow *window)
{
    QList<QQuickItem *> texts;
    // The lambda takes itself as its first argument so that it can recurse without a
    // std::function. It walks childItems(), the visual tree, rather than QObject children.
    const auto collect = [&](auto &&self, QQuickItem *item) -> void {
        // Only items whose class derives from QQuickText and whose text is non-empty are kept.
        // Text inputs such as QQuickTextInput do not derive from it, so typed text never reaches
        // the language or overflow checks.
        if (item->inherits("QQuickText") && visibleInWindow(item) &&
            !item->property("text").toString().isEmpty())
            texts << item;
        for (QQuickItem *child : item->childItems())
            self(self, child);
    };
    collect(collect, window->contentItem());
    return texts;
}

// Returns the strings of the drawn texts in tree order, with duplicates kept, so a contains()
// check passes if any one item shows the string.
QStringList shownTexts(QQuickWindow *window)
{
    QStringList shown;
    for (QQuickItem *text : drawnTexts(window))
        shown << text->property("text").toString();
    return shown;
}

QStringList chineseTexts(QQuickWindow *window)
{
    // Matches any character in the CJK Unified Ideographs block, U+4E00 to U+9FFF. A string
    // qualifies if it holds at least one, so mixed text such as "[草稿]ben" counts as Chinese. The
    // expression is static so it is compiled once.
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return shownTexts(window).filter(han);
}

// Texts wider than their box and neither elided nor wrapped, or reaching out of the window.
QStringList overflowingTexts(QQuickWindow *window)
{
    QStringList faults;
    for (QQuickItem *text : drawnTexts(window)) {
        // An elide or wrapMode of 0 is Text.ElideNone or Text.NoWrap. A 1-pixel tolerance applies:
        // contentWidth 120.9 in a 120-wide box passes, while 121.5 is reported.
        const bool cut = text->property("elide").toInt() == 0 && text->property("wrapMode").toInt() == 0 &&
                         text->property("contentWidth").toReal() > text->width() + 1;
        // The scene rectangle uses the narrower of box width and content width, so a wide box
        // holding short text is not flagged for its empty part. A left edge below -1 or a right
        // edge past the window width plus 1 counts as outside.
        const QRectF drawn = text->mapRectToScene(
            QRectF(0, 0, std::min(text->width(), text->property("contentWidth").toReal()), text->height()));
        if (cut || drawn.left() < -1 || drawn.right() > window->width() + 1)
            faults << QStringLiteral("%1 (%2 wide in %3 at %4)")
                          .arg(text->property("text").toString())
                          .arg(text->property("contentWidth").toReal())
                          .arg(text->width())
                          .arg(drawn.left());
    }
    return faults;
}

// Safe with null. Popup's opened property becomes true only once the enter transition has
// finished, not as soon as open() is called.
bool isOpen(QObject *popup)
{
    return popup && popup->property("opened").toBool();
}

} // namespace

// One server with two accounts serves both test functions, which QtTest runs in declaration order.
// Ann's stored session and settings live in _folder, so a fresh SettingsStore on that folder reads
// back what the window wrote.
class LiveLanguageTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("l-ann"), QStringLiteral("l-ben")}};
    QTemporaryDir _folder; // ann's preferences: her stored session and settings
    // Ben stays signed in for the whole case. In initTestCase he adds ann as a friend, which gives
    // her the conversation that the first test opens through its preview.
    std::unique_ptr<SignedInClient> _ben;

    // Loads the ParloApp root from inline QML, importing the module from binDir()/data. On failure
    // it logs the component errors and returns null. Callers declare the engine before the window,
    // so the window is destroyed first.
    std::unique_ptr<QQuickWindow> _open(QQmlEngine &engine)
    {
        engine.addImportPath(binDir() + QStringLiteral("/data"));
        QQmlComponent component(&engine);
        component.setData("import Parlo\nParloApp {}\n", QUrl::fromLocalFile(QStringLiteral("root.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning() << component.errorString();
        return window;
    }
    // Through the item tree: list delegates and popups' contents are items, not child objects.
    QQuickItem *_find(QQuickWindow *window, const char *name) const
    {
        // Searches the visual tree from the content item by object name; it returns null when
        // nothing matches yet.
        return findItem(window->contentItem(), QLatin1String(name));
    }
    // Waits for an item to be drawn, then clicks it.
    void _clickWhenShown(QQuickWindow *window, const char *name)
    {
        // Both the lookup and the visibility test are re-evaluated on each try, since the item may
        // not exist yet or may be rebuilt while the window changes.
        QTRY_VERIFY(_find(window, name) && visibleInWindow(_find(window, name)));
        // Waits until the page stack is not busy, meaning no page transition is running, so the
        // click cannot land on a page that is still sliding.
        QTRY_VERIFY(!_find(window, "homePages")->property("busy").toBool());
        click(window, _find(window, name));
    }
    // Requires the settings screen to be shown. The language dialog is a popup, so it is found as
    // a QObject child of the settings screen rather than as an item. The accessibility check runs
    // while the dialog is open, so its options are part of the walk.
    void _chooseLanguage(QQuickWindow *window, const char *option)
    {
        _clickWhenShown(window, "languageEntry");
        QObject *dialog =
            _find(window, "settingsScreen")->findChild<QObject *>(QStringLiteral("languageDialog"));
        QTRY_VERIFY(isOpen(dialog));
        // Named, and every option reached by Tab.
        const QStringList faults = accessibilityFaults(window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        _clickWhenShown(window, option);
        // Waits on visible rather than opened, so the dialog's exit transition has finished before
        // the caller reads the texts on screen.
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

private slots:
    void init() { failOnQmlWarnings(); }

    // Ann is registered through AuthService with a SessionStore on _folder, so each window built
    // later finds her stored session and opens on the home screen without signing in. The factory
    // makes every AppState that QML creates use that folder and this server.
    void initTestCase()
    {
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        ApiClient api(_server.baseUrl());
        CryptoService crypto;
        AuthService auth(api, crypto, SessionStore(StorageLocation{_folder.path(), false}));
        // Registration gets 60 seconds, which is more than the default wait allows.
        await(auth.registerAccount(QStringLiteral("ann"), testPassword, QStringLiteral("l-ann")),
              std::chrono::seconds(60));
        _ben = std::make_unique<SignedInClient>(_server.baseUrl());
        _ben->registerAccount(QStringLiteral("ben"), QStringLiteral("l-ben"));
        await(_ben->messaging().addFriend(QStringLiteral("ann")));
        // The server URL and the folder path are captured by value, so the factory does not read
        // test members when it runs.
        AppStateProvider::setFactory([server = _server.baseUrl(), folder = _folder.path()] {
            return std::make_unique<AppState>(StorageLocation{folder, false},
                                              AppStateOptions{.serverBaseUrl = server, .lan = std::nullopt});
        });
    }

    void switchesTheOpenWindowThroughTheSetting()
    {
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window = _open(engine);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // Home and a chat with ben, in Chinese as the system (the test's) asks.
        QTRY_VERIFY(_find(window.get(), "homeScreen"));
        // Waiting for this text proves both that ann's conversation list has loaded and that the
        // window starts in Chinese, before anything is switched.
        QTRY_VERIFY(shownTexts(window.get()).contains(QStringLiteral("暂无消息")));
        QVERIFY(shownTexts(window.get()).contains(QStringLiteral("会话")));
        // "preview" is the preview line of the conversation row; clicking it opens the chat with
        // ben.
        _clickWhenShown(window.get(), "preview");
        QTRY_VERIFY(_find(window.get(), "messageInput") &&
                    visibleInWindow(_find(window.get(), "messageInput")));
        // The input is kept across the switches and read again after returning home. The later
        // comparisons therefore expect this same chat view to survive the settings page.
        QQuickItem *input = _find(window.get(), "messageInput");
        QCOMPARE(input->property("placeholderText").toString(), QStringLiteral("发送消息…"));

        // English through the settings page, reached by the account drawer.
        QObject *drawer =
            _find(window.get(), "homeScreen")->findChild<QObject *>(QStringLiteral("accountDrawer"));
        // The drawer is opened by calling its open() method through the meta-object, rather than
        // by a click.
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(isOpen(drawer));
        _clickWhenShown(window.get(), "settingsItem");
        QTRY_VERIFY(_find(window.get(), "settingsScreen") &&
                    visibleInWindow(_find(window.get(), "settingsScreen")));
        // Before any choice is made, the settings page shows the follow-system option as the
        // current language.
        QVERIFY(shownTexts(window.get()).contains(QStringLiteral("跟随系统")));
        _chooseLanguage(window.get(), "language_en");

        QTRY_VERIFY(shownTexts(window.get()).contains(QStringLiteral("Language")));
        QVERIFY(shownTexts(window.get()).contains(QStringLiteral("English")));
        QVERIFY2(chineseTexts(window.get()).isEmpty(), qPrintable(chineseTexts(window.get()).join(u'|')));
        QVERIFY2(overflowingTexts(window.get()).isEmpty(),
                 qPrintable(overflowingTexts(window.get()).join(u'|')));
        // A new SettingsStore on the same folder reads what the app persisted, which is "en".
        QCOMPARE(SettingsStore(StorageLocation{_folder.path(), false}).language(), QStringLiteral("en"));

        // Back home, the chat still open: its texts and the list's computed ones changed too.
        click(window.get(), findItem(_find(window.get(), "settingsScreen"), QStringLiteral("back")));
        // The settings screen must leave the item tree entirely, not just be hidden.
        QTRY_VERIFY(!_find(window.get(), "settingsScreen"));
        QTRY_VERIFY(shownTexts(window.get()).contains(QStringLiteral("No messages yet")));
        QCOMPARE(input->property("placeholderText").toString(), QStringLiteral("Write a message…"));
        QVERIFY2(chineseTexts(window.get()).isEmpty(), qPrintable(chineseTexts(window.get()).join(u'|')));
        QVERIFY2(overflowingTexts(window.get()).isEmpty(),
                 qPrintable(overflowingTexts(window.get()).join(u'|')));

        // Chinese again, and then the system's language, which is Chinese here.
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(isOpen(drawer));
        _clickWhenShown(window.get(), "settingsItem");
        _chooseLanguage(window.get(), "language_zh_CN");
        QTRY_VERIFY(shownTexts(window.get()).contains(QStringLiteral("语言")));
        QCOMPARE(input->property("placeholderText").toString(), QStringLiteral("发送消息…"));
        QCOMPARE(SettingsStore(StorageLocation{_folder.path(), false}).language(), QStringLiteral("zh_CN"));
        // Choosing the system language is stored as an empty language rather than as a code.
        _chooseLanguage(window.get(), "language_system");
        QTRY_VERIFY(shownTexts(window.get()).contains(QStringLiteral("跟随系统")));
        QCOMPARE(SettingsStore(StorageLocation{_folder.path(), false}).language(), QString());
    }

    // A choice made before is in place from the first frame: here the sign-in screen after signing out.
    void rememberedChoiceFromTheStart()
    {
        // "en" is written before any window exists. The home screen must then come up in English
        // from the start, using the session that initTestCase stored in the same folder.
        SettingsStore(StorageLocation{_folder.path(), false}).setLanguage(QStringLiteral("en"));
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window = _open(engine);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(_find(window.get(), "homeScreen"));
        QTRY_VERIFY(shownTexts(window.get()).contains(QStringLiteral("Conversations")));

        QObject *drawer =
            _find(window.get(), "homeScreen")->findChild<QObject *>(QStringLiteral("accountDrawer"));
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(isOpen(drawer));
        // Signing out through the drawer leads to the sign-in screen, which has not been shown
        // before in this window. Its texts and their fit are checked in English.
        _clickWhenShown(window.get(), "logoutItem");
        QTRY_VERIFY(_find(window.get(), "loginScreen") &&
                    visibleInWindow(_find(window.get(), "loginScreen")));
        QTRY_VERIFY(shownTexts(window.get()).contains(QStringLiteral("Welcome back")));
        QVERIFY(shownTexts(window.get()).contains(QStringLiteral("Sign in")));
        QVERIFY2(chineseTexts(window.get()).isEmpty(), qPrintable(chineseTexts(window.get()).join(u'|')));
        QVERIFY2(overflowingTexts(window.get()).isEmpty(),
                 qPrintable(overflowingTexts(window.get()).join(u'|')));
    }
};

QTEST_MAIN(LiveLanguageTest)
#include "tst_live_language.moc"
