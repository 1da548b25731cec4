// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_state_provider.h"
#include "coro_test.h"
#include "qml_warnings.h"
#include "screens/login_screen.h"
#include "screens/register_screen.h"
#include "server_process.h"
#include "services/auth_service.h"
#include "test_paths.h"
#include "ui/toast_queue.h"
#include "utils/errors.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;
using parlo::test::await;
using parlo::test::awaitError;

namespace {

// The gate in a window of its own, against the test server, over a fresh preferences folder.
class GateWindow {
public:
    // Installs the AppState factory before the QML is created, so the state the window's content
    // reaches is built over `folder` against `server`; the lambda captures both by value, so it
    // stays usable after the constructor's arguments are gone.
    explicit GateWindow(const QUrl &server, const QString &folder)
    {
        AppStateProvider::setFactory([server, folder] {
            return std::make_unique<AppState>(
                StorageLocation{folder, false},
                AppStateOptions{.serverBaseUrl = server, .reconnectScale = 0.01, .lan = std::nullopt});
        });
        // Lets `import Parlo` resolve to the module built under the binary folder's data
        // directory.
        engine.addImportPath(parlo::test::binDir() + QStringLiteral("/data"));
        QQmlComponent component(&engine);
        // The local file URL gives the inline QML a base URL and a name that appears in its error
        // messages.
        component.setData("import QtQuick\nimport Parlo\nWindow { width: 480; height: 720; AuthGate { "
                          "anchors.fill: parent } }",
                          QUrl::fromLocalFile(QStringLiteral("gate.qml")));
        // qobject_cast yields null when the root is not a QQuickWindow; the window then stays
        // empty, the errors are logged, and every helper below that dereferences `window` needs it
        // to exist.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning() << component.errorString();
        else
            window->show();
    }

    // Searches the window's whole object tree by objectName and returns the first match, or null.
    QQuickItem *find(const QString &name) const { return window->findChild<QQuickItem *>(name); }
    // An item inside the named screen, for names that both screens use.
    QQuickItem *inScreen(const char *screen, const char *name) const
    {
        // Null when that screen is not built at the moment, so callers can poll for a screen that
        // appears later.
        QQuickItem *page = find(QString::fromLatin1(screen));
        return page ? page->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }
    bool shown(const char *screen, const char *name) const
    {
        // Existence alone is not enough: an item that is built but hidden counts as not shown.
        QQuickItem *item = inScreen(screen, name);
        return item && item->isVisible();
    }
    QString errorText(const char *screen) const
    {
        // Walks from errorLine to its errorText child and gives an empty string when either is
        // missing, so a comparison fails instead of crashing.
        QQuickItem *line = inScreen(screen, "errorLine");
        QObject *text = line ? line->findChild<QObject *>(QStringLiteral("errorText")) : nullptr;
        return text ? text->property("text").toString() : QString();
    }
    AppState *state()
    {
        // The provider is a QML singleton, looked up through its type id in module Parlo 1.0.
        auto *provider =
            engine.singletonInstance<AppStateProvider *>(qmlTypeId("Parlo", 1, 0, "AppStateProvider"));
        return provider->state();
    }
    void type(const char *screen, const char *field, const QString &text) const
    {
        // Sets the text property directly, with no key events; crashes if the field is not found.
        inScreen(screen, field)->setProperty("text", text);
    }
    void enterIn(const char *screen, const char *field) const
    {
        // The focus has to be in the field first, so the Return key below reaches it.
        inScreen(screen, field)->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Return);
    }
    void click(const char *screen, const char *button) const
    {
        // Emits the button's clicked signal rather than sending a mouse event, so it does not
        // depend on the button's position or on whether it is covered.
        QMetaObject::invokeMethod(inScreen(screen, button), "clicked");
    }

    // Declared before `window`, so the window is destroyed first and the engine outlives the items
    // it created.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

// What the text events a reader is sent carry.
QStringList eventTexts;

// Used as the accessibility update handler: it records the text that each text or value event
// would pass to a screen reader, and ignores every other event type.
void keepEventTexts(QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::TextInserted:
        eventTexts << static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
        break;
    case QAccessible::TextRemoved:
        eventTexts << static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
        break;
    case QAccessible::TextUpdated: {
        auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        // An update event carries both what was inserted and what it replaced, so both are
        // recorded.
        eventTexts << update->textInserted() << update->textRemoved();
        break;
    }
    case QAccessible::ValueChanged:
        eventTexts << static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
        break;
    default:
        break;
    }
}

} // namespace

// One test server, started once, serves every test; it is given the two invite codes that the
// registrations below use.
class TestAuthScreens : public QObject {
    Q_OBJECT

    parlo::test::ServerProcess server{{QStringLiteral("ui-invite"), QStringLiteral("keys-invite")}};

    // The number of salt requests in the server's log, used to count how many sign-in attempts
    // reached the server.
    int saltRequests() const { return int(server.log().count("/api/auth/salt")); }

private slots:
    // Runs before each test, so any QML warning fails that test.
    void init() { failOnQmlWarnings(); }

    void initTestCase() { QVERIFY2(server.start(), qPrintable(server.error())); }

    void emptyInputsAreRefusedInline()
    {
        QTemporaryDir folder;
        GateWindow gate(server.baseUrl(), folder.path());
        // QTRY_VERIFY polls until the condition holds or a timeout passes, because the screen
        // appears after the window is shown.
        QTRY_VERIFY(gate.find(QStringLiteral("loginScreen")));
        QVERIFY(!gate.shown("loginScreen", "errorLine"));
        // A user name of spaces only, which must be refused as if it were empty.
        gate.type("loginScreen", "username", QStringLiteral("   "));
        gate.type("loginScreen", "password", QStringLiteral("secret"));
        gate.enterIn("loginScreen", "password");
        // Compared at once rather than polled: the refusal has to appear as soon as Enter is
        // pressed.
        QCOMPARE(gate.errorText("loginScreen"), QStringLiteral("请输入用户名和密码"));
        QVERIFY(gate.shown("loginScreen", "errorLine"));

        gate.click("loginScreen", "openRegister");
        QTRY_VERIFY(gate.find(QStringLiteral("registerScreen")));
        gate.type("registerScreen", "username", QStringLiteral("zed"));
        gate.type("registerScreen", "password", QStringLiteral("secret"));
        // An invite code of spaces only, the one field left blank in effect.
        gate.type("registerScreen", "inviteCode", QStringLiteral("  "));
        gate.enterIn("registerScreen", "inviteCode");
        QCOMPARE(gate.errorText("registerScreen"), QStringLiteral("请填写完整信息"));
        QVERIFY(gate.shown("registerScreen", "errorLine"));
    }

    // Enter pressed again while a sign-in is under way starts nothing; the
    // server's refusal then shows inline and the fields keep their text.
    void failedSignInShowsTheServersMessage()
    {
        QTemporaryDir folder;
        GateWindow gate(server.baseUrl(), folder.path());
        QTRY_VERIFY(gate.find(QStringLiteral("loginScreen")));
        // Taken after the screen exists, so only this test's attempts are counted.
        const int before = saltRequests();
        gate.type("loginScreen", "username", QStringLiteral("nobody"));
        gate.type("loginScreen", "password", QStringLiteral("secret"));
        gate.enterIn("loginScreen", "password");
        // Busy must be true right after the first Enter, before the server has answered.
        QVERIFY(gate.inScreen("loginScreen", "submit")->property("busy").toBool());
        // A second Enter and a click on submit while busy; the count check below expects neither
        // to send a request.
        gate.enterIn("loginScreen", "password");
        gate.click("loginScreen", "submit");
        QTRY_VERIFY(!gate.inScreen("loginScreen", "submit")->property("busy").toBool());

        // Exactly one salt request for the three triggers above.
        QCOMPARE(saltRequests(), before + 1);
        // What the same attempt raises without the screen.
        QTemporaryDir other;
        // A separate AuthService over its own empty folder, to obtain the very message the service
        // raises for the same credentials.
        ApiClient api(server.baseUrl());
        CryptoService crypto;
        AuthService auth(api, crypto, SessionStore(StorageLocation{other.path(), false}));
        // awaitError gives the error text when the call fails; it is checked to be present before
        // it is compared.
        const auto expected = awaitError(auth.login(QStringLiteral("nobody"), QStringLiteral("secret")));
        QVERIFY(expected);
        QCOMPARE(gate.errorText("loginScreen"), *expected);
        // A refused attempt leaves the user name as it was typed.
        QCOMPARE(gate.inScreen("loginScreen", "username")->property("text").toString(),
                 QStringLiteral("nobody"));
    }

    void expiredSessionLineShowsAndGoes()
    {
        QTemporaryDir folder;
        // A session is saved in the folder before the gate opens, with values the server did not
        // issue, which is why the log is expected to show a 401 for the conversations request.
        await(SessionStore(StorageLocation{folder.path(), false})
                  .save(SessionData{QStringLiteral("forgotten"), 77, QStringLiteral("ghost"),
                                    KeyPairData{QByteArray(32, 'p'), QByteArray(32, 'q')}}));
        GateWindow gate(server.baseUrl(), folder.path());
        // The home screen's refresh on entry is refused, which signs out.
        QTRY_VERIFY(gate.find(QStringLiteral("loginScreen")));
        QVERIFY(gate.shown("loginScreen", "expiredLine"));
        QVERIFY(server.log().contains("GET /api/conversations 401"));
        QVERIFY(!gate.state()->signedIn());

        // Empty fields: both lines.
        gate.click("loginScreen", "submit");
        QVERIFY(gate.shown("loginScreen", "expiredLine"));
        // The expired notice stays while the empty-fields error is shown next to it.
        QCOMPARE(gate.errorText("loginScreen"), QStringLiteral("请输入用户名和密码"));

        // A real attempt removes both at once.
        gate.type("loginScreen", "username", QStringLiteral("ghost"));
        gate.type("loginScreen", "password", QStringLiteral("secret"));
        gate.click("loginScreen", "submit");
        // Checked right after the click, with no wait: the notices go as soon as an attempt
        // starts.
        QVERIFY(!gate.shown("loginScreen", "expiredLine"));
        QVERIFY(!gate.shown("loginScreen", "errorLine"));
        // Waits for the attempt to finish, so the test does not end with a request still in
        // flight.
        QTRY_VERIFY(!gate.inScreen("loginScreen", "submit")->property("busy").toBool());
    }

    // With the keyboard alone: the user-name field has the focus at the start, Enter on
    // "登录" signs in, and the home screen then has the focus (the search); Escape
    // leaves the registration page.
    void keyboardAloneSignsIn()
    {
        {
            // The account is registered inside a block, so these objects are destroyed before the
            // gate opens; the wait is allowed up to 60 seconds.
            QTemporaryDir other;
            ApiClient api(server.baseUrl());
            CryptoService crypto;
            AuthService auth(api, crypto, SessionStore(StorageLocation{other.path(), false}));
            await(auth.registerAccount(QStringLiteral("kai"), QStringLiteral("secret"),
                                       QStringLiteral("keys-invite")),
                  std::chrono::seconds(60));
        }
        QTemporaryDir folder;
        GateWindow gate(server.baseUrl(), folder.path());
        QTRY_VERIFY(gate.find(QStringLiteral("loginScreen")));
        QQuickWindow *window = gate.window.get();
        // Polled because the focus settles only after the window has been shown.
        QTRY_COMPARE(window->activeFocusItem(), gate.inScreen("loginScreen", "username"));

        // "注册" and back with Escape: the focus is back on "注册".
        gate.inScreen("loginScreen", "openRegister")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(gate.find(QStringLiteral("registerScreen")));
        QTRY_COMPARE(window->activeFocusItem(), gate.inScreen("registerScreen", "username"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!gate.find(QStringLiteral("registerScreen")));
        // Leaving the registration page returns the focus to the control that opened it.
        QTRY_COMPARE(window->activeFocusItem(), gate.inScreen("loginScreen", "openRegister"));
        // From openRegister, Tab goes round to the user-name field.
        QTest::keyClick(window, Qt::Key_Tab); // round to the first field
        QTRY_COMPARE(window->activeFocusItem(), gate.inScreen("loginScreen", "username"));

        // Sends one key click per character, so it is meant for ASCII text only.
        const auto type = [window](const char *text) {
            for (const char *c = text; *c; ++c)
                QTest::keyClick(window, *c);
        };
        type("kai");
        QTest::keyClick(window, Qt::Key_Tab);
        type("secret");
        QTest::keyClick(window, Qt::Key_Tab);
        // Two Tabs after the user name lead past the password to the submit button.
        QCOMPARE(window->activeFocusItem(), gate.inScreen("loginScreen", "submit"));
        QTest::keyClick(window, Qt::Key_Return);
        // Signing in can take a while, so the wait here is allowed 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(gate.find(QStringLiteral("homeScreen")), 20000);
        QCOMPARE(gate.state()->session()->username, QStringLiteral("kai"));
        // The null check comes first because the focus item can briefly be absent while the
        // screens change.
        QTRY_VERIFY(window->activeFocusItem() &&
                    window->activeFocusItem()->objectName() == QLatin1String("searchField"));
    }

    // A reader hears the password field named "密码" and how many characters it
    // holds, from its interface and from the events typing sends, never the characters.
    void passwordFieldKeepsWhatIsTypedFromReaders_data()
    {
        // Runs the test once for each screen's password field.
        QTest::addColumn<QByteArray>("screen");
        QTest::newRow("sign-in") << QByteArray("loginScreen");
        QTest::newRow("registration") << QByteArray("registerScreen");
    }

    void passwordFieldKeepsWhatIsTypedFromReaders()
    {
        QFETCH(QByteArray, screen);
        QTemporaryDir folder;
        GateWindow gate(server.baseUrl(), folder.path());
        QTRY_VERIFY(gate.find(QStringLiteral("loginScreen")));
        if (screen == "registerScreen") {
            gate.click("loginScreen", "openRegister");
            QTRY_VERIFY(gate.find(QStringLiteral("registerScreen")));
        }
        // Accessibility is switched on so that typing produces the events the handler records.
        QAccessible::setActive(true);
        eventTexts.clear();
        // The previous handler is kept; the scope guard puts it back even when a check returns
        // early.
        const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(keepEventTexts);
        const auto restore = qScopeGuard([before] { QAccessible::installUpdateHandler(before); });

        QQuickItem *field = gate.inScreen(screen, "password");
        field->forceActiveFocus(Qt::TabFocusReason);
        // Trace: "zq7x", then Backspace leaves "zq7" with the cursor at 3, Left moves it to 2, and
        // w makes "zqw7" with the cursor at 3, as the checks below expect.
        for (const char key : {'z', 'q', '7', 'x'})
            QTest::keyClick(gate.window.get(), key);
        QTest::keyClick(gate.window.get(), Qt::Key_Backspace);
        QTest::keyClick(gate.window.get(), Qt::Key_Left);
        QTest::keyClick(gate.window.get(), Qt::Key_W);
        QCOMPARE(field->property("text").toString(), QStringLiteral("zqw7"));

        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::EditableText);
        QVERIFY(face->state().passwordEdit);
        QVERIFY(face->state().focused);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("密码"));
        // The value is the mask, one bullet per character: four here.
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("••••"));
        QAccessibleTextInterface *text = face->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 4);
        QCOMPARE(text->text(0, 4), QStringLiteral("••••"));
        QCOMPARE(text->cursorPosition(), 3);
        int start = -1, end = -1;
        // Asked for a word at offset 1, the interface returns the whole masked string, so it
        // reveals no word boundaries.
        QCOMPARE(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end), QStringLiteral("••••"));
        // Every recorded event text is searched for each typed character.
        for (const QString &said : std::as_const(eventTexts)) {
            for (const QChar typed : QStringLiteral("zqw7"))
                QVERIFY2(!said.contains(typed), qPrintable(said));
        }

        // The reader's "focus" action puts the focus back in the field.
        gate.inScreen(screen, "username")->forceActiveFocus();
        // The accessibility setFocus action must move the focus back from the user-name field to
        // the password field.
        face->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QVERIFY(field->hasActiveFocus());
    }

    void registrationShowsTheNoticeAndHomeBeneath()
    {
        QTemporaryDir folder;
        GateWindow gate(server.baseUrl(), folder.path());
        QTRY_VERIFY(gate.find(QStringLiteral("loginScreen")));
        gate.click("loginScreen", "openRegister");
        QTRY_VERIFY(gate.find(QStringLiteral("registerScreen")));
        // The spaces around the user name and the invite code must be trimmed: the session's name
        // is checked as "ivy".
        gate.type("registerScreen", "username", QStringLiteral(" ivy "));
        gate.type("registerScreen", "password", QStringLiteral("secret"));
        gate.type("registerScreen", "inviteCode", QStringLiteral(" ui-invite "));
        gate.enterIn("registerScreen", "inviteCode");
        QTRY_VERIFY_WITH_TIMEOUT(gate.find(QStringLiteral("homeScreen")), 20000);
        QCOMPARE(gate.state()->session()->username, QStringLiteral("ivy"));
        // The notice is read from the window's toast queue and is polled until it arrives.
        QTRY_COMPARE(ToastQueue::of(gate.window.get())->text(), QStringLiteral("注册成功，已自动登录"));
        // The filled form goes with the notice, uncovering the home screen.
        QTRY_VERIFY(!gate.find(QStringLiteral("registerScreen")));
        // Once the registration page has gone, the home screen under it must be visible.
        QVERIFY(gate.find(QStringLiteral("homeScreen"))->isVisible());
    }
};

// Creates the application object and runs the slots of TestAuthScreens.
QTEST_MAIN(TestAuthScreens)
#include "test_auth_screens.moc"
