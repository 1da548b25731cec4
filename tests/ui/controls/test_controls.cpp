// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_state_provider.h"
#include "coro_test.h"
#include "qml_warnings.h"
#include "test_paths.h"
#include "ui/theme_provider.h"
#include "ui/toast_queue.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace parlo;

// Qt Test suite that builds small QML windows around the app's controls and checks what they draw,
// how they answer mouse, keyboard and wheel input, and what they report to accessibility. Most
// tests share one engine whose import path is set once in initTestCase. _show wraps a QML body in
// a 400×300 window and waits until the window is exposed, and _find looks up the pieces by
// objectName. The text-scale test builds its own engine so that its singletons start fresh.
// Standard paths run in test mode, so stored settings go to test locations.
class TestControls : public QObject {
    Q_OBJECT

private:
    // Shared by every test except the text-scale one; initTestCase gives it the Parlo import path,
    // and Qt Test runs that before any test function.
    QQmlEngine _engine;

    // A window holding `body`, shown and exposed.
    std::unique_ptr<QQuickWindow> _show(const QByteArray &body)
    {
        // The body is put on its own lines inside a Window, so it may span several lines and hold
        // several items.
        QQmlComponent component(&_engine);
        component.setData("import QtQuick\nimport Parlo\nWindow { width: 400; height: 300; visible: true\n" +
                              body + "\n}",
                          QUrl());
        // Holds null when creation fails or the root is not a QQuickWindow; callers check with
        // QVERIFY.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        // Either failure yields null: creation errors go to the log, and a window that never gets
        // exposed is destroyed first.
        if (!window)
            qWarning() << component.errorString();
        else if (!QTest::qWaitForWindowExposed(window.get()))
            window.reset();
        return window;
    }

    // Searches the whole object tree under the window and returns null when no object has that
    // name or it is not a T; dialogs are looked up as QObject.
    template <typename T = QQuickItem> static T *_find(QQuickWindow *window, const char *name)
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

private slots:
    // Qt Test calls init before each test function and each data row, so the call covers every
    // test.
    void init() { failOnQmlWarnings(); }

    // Runs once, before any test function; test mode keeps QStandardPaths away from the user's
    // real settings.
    void initTestCase()
    {
        // The root window starts the gate, which reads the preferences.
        QStandardPaths::setTestModeEnabled(true);
        // Lets "import Parlo" resolve to the module built next to the tests.
        _engine.addImportPath(test::binDir() + QStringLiteral("/data"));
    }

    // FilePicker imports QtQuick.Dialogs, a package of its own, and opens its FileDialog or
    // FolderDialog where the desktop draws choosers: a missing module fails every view
    // that picks a file. Offscreen, Qt's own QML chooser stands in for the desktop's.
    void systemDialogsOpen_data()
    {
        // Each row names a QML type that is spliced into the source below.
        QTest::addColumn<QByteArray>("dialog");
        QTest::newRow("file") << QByteArray("FileDialog");
        QTest::newRow("folder") << QByteArray("FolderDialog");
    }

    void systemDialogsOpen()
    {
        QFETCH(QByteArray, dialog);
        // Any warning matching "Failed to load" now fails the row, so a module that can't load
        // cannot pass silently.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Failed to load")));
        QQmlComponent component(&_engine);
        // The alias lets C++ reach the dialog through property("dialog"); only QtQuick.Dialogs is
        // imported here, not Parlo.
        component.setData(
            "import QtQuick\nimport QtQuick.Dialogs\nWindow { width: 800; height: 600; visible: true\n"
            "property alias dialog: dialog\n" +
                dialog + " { id: dialog }\n}",
            QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QObject *shown = window->property("dialog").value<QObject *>();
        QVERIFY(shown);
        // open is called by name; QTRY_VERIFY polls until the chooser reports visible or the
        // default timeout runs out.
        QMetaObject::invokeMethod(shown, "open");
        QTRY_VERIFY(shown->property("visible").toBool());
    }

    void rootWindowHostsTheToast()
    {
        QQmlComponent component(&_engine);
        component.setData("import Parlo\nParloApp {}", QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QCOMPARE(window->title(), "Parlo");
        // The root window is created hidden and shown only by the explicit show() below.
        QVERIFY(!window->isVisible());
        QCOMPARE(window->property("locale").value<QLocale>().name(), "en_US");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The queue is looked up from the window; non-Latin text checks that the toast carries it
        // through unchanged.
        ToastQueue::of(window.get())->show(QStringLiteral("你好"));
        auto *bubble = _find(window.get(), "toast");
        QVERIFY(bubble);
        QTRY_VERIFY(bubble->isVisible());
        QCOMPARE(_find(window.get(), "toastText")->property("text").toString(), "你好");
    }

    // The window opens no larger than the screen's free area. Ctrl+= and Ctrl+− scale the
    // text in steps of a tenth between 80 % and 200 %, Ctrl+0 makes it normal again, and
    // the size is kept for the next start.
    void rootWindowFitsAndScalesItsText()
    {
        QQmlEngine engine; // singletons of its own
        // initTestCase configured only _engine, so this engine needs the same import path.
        engine.addImportPath(test::binDir() + QStringLiteral("/data"));
        QQmlComponent component(&engine);
        component.setData("import Parlo\nParloApp {}", QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        // availableGeometry leaves out panels and docks; on failure the message reads, for
        // example, "1200×800 on 1280×760".
        const QRect free = window->screen()->availableGeometry();
        QVERIFY2(window->width() <= free.width() && window->height() <= free.height(),
                 qPrintable(QStringLiteral("%1×%2 on %3×%4")
                                .arg(window->width())
                                .arg(window->height())
                                .arg(free.width())
                                .arg(free.height())));
        window->show();
        window->requestActivate();
        // The key clicks below go to this window, so it must be active before they are sent.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Both singletons are fetched from this engine by their Parlo 1.0 type IDs; an
        // unregistered name yields no instance, and the QVERIFY below catches that.
        auto *theme = engine.singletonInstance<ThemeProvider *>(qmlTypeId("Parlo", 1, 0, "Theme"));
        auto *provider =
            engine.singletonInstance<AppStateProvider *>(qmlTypeId("Parlo", 1, 0, "AppStateProvider"));
        QVERIFY(theme && provider);
        // The stored settings are read once the sign-in screen shows.
        QTRY_VERIFY(window->findChild<QObject *>(QStringLiteral("loginScreen")));

        // Sends Ctrl+key the given number of times.
        const auto press = [&window](Qt::Key key, int times = 1) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(window.get(), key, Qt::ControlModifier);
        };
        press(Qt::Key_0); // whatever an earlier run left
        QCOMPARE(theme->textScale(), 1.0);
        // Title size at 100 %, the baseline for the scaled size below.
        const int title = theme->styles().appBarTitle.pixelSize();
        // Two steps take 100 → 110 → 120: the stored state keeps whole percents (120) while the
        // theme reports the factor (1.2), and a title of 20 px becomes qRound(24.0) = 24.
        press(Qt::Key_Equal, 2);
        QCOMPARE(provider->state()->textScale(), 120);
        QCOMPARE(theme->textScale(), 1.2);
        QCOMPARE(theme->styles().appBarTitle.pixelSize(), qRound(title * 1.2));
        // Twenty steps up from 120 would reach 320, but the scale stops at 200; twenty steps down
        // from 200 would reach 0, but it stops at 80.
        press(Qt::Key_Equal, 20);
        QCOMPARE(provider->state()->textScale(), 200);
        press(Qt::Key_Minus, 20);
        QCOMPARE(provider->state()->textScale(), 80);
        // One step up from the floor gives 90, that is 0.9.
        press(Qt::Key_Equal);
        QCOMPARE(theme->textScale(), 0.9);

        // A separate AppState reading the default storage location sees 90, which shows the change
        // was stored; test::await waits for loadSettings to finish.
        AppState next(StorageLocation::userDefault());
        test::await(next.loadSettings());
        QCOMPARE(next.textScale(), 90);
        // Back to normal size at the end.
        press(Qt::Key_0);
        QCOMPARE(theme->textScale(), 1.0);
    }

    void toastsAppearOneAfterAnother()
    {
        // The view is bound to Toast.queue, the same queue that ToastQueue::of returns below.
        auto window = _show("ToastView { anchors.fill: parent; queue: Toast.queue }");
        QVERIFY(window);
        ToastQueue *queue = ToastQueue::of(window.get());
        // A 300 ms duration lets all three toasts run within the QTRY timeouts.
        queue->setDuration(300);
        auto *bubble = _find(window.get(), "toast");
        auto *text = _find(window.get(), "toastText");
        QVERIFY(bubble && text);
        QVERIFY(!bubble->isVisible());

        // All three messages are queued at once; the loop checks that each is shown in order and
        // fully faded in before the next takes its place.
        const QStringList messages{"一", "二", "三"};
        for (const QString &message : messages)
            queue->show(message);
        for (const QString &message : messages) {
            QTRY_COMPARE(text->property("text").toString(), message);
            // Opacity 1.0 means the fade-in has finished.
            QTRY_COMPARE(bubble->opacity(), 1.0);
            // A screen reader announces an alert by its name.
            QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(bubble);
            QVERIFY(alert);
            QCOMPARE(alert->role(), QAccessible::AlertMessage);
            QCOMPARE(alert->text(QAccessible::Name), message);
            // Still the same toast: the next one waits.
            QCOMPARE(text->property("text").toString(), message);
        }
        // After the last toast expires the bubble hides. Plain text format keeps a message from
        // being read as markup.
        QTRY_VERIFY(!bubble->isVisible());
        QCOMPARE(bubble->property("color").value<QColor>(), QColor(Qt::black));
        QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::white));
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
    }

    void hoverBoxLightsUpAndTaps()
    {
        // Three 100×50 boxes stacked at y 0, 100 and 200: the first counts taps in the window's
        // taps property, the second has no tap handler, and the third starts selected.
        auto window = _show(R"(
            property int taps: 0
            HoverBox { objectName: "withTap"; width: 100; height: 50; borderRadius: 10; onTap: taps++
                Text { objectName: "label"; text: "行" } }
            HoverBox { objectName: "noTap"; y: 100; width: 100; height: 50 }
            HoverBox { objectName: "selected"; y: 200; width: 100; height: 50; selected: true })");
        QVERIFY(window);
        auto *withTap = _find(window.get(), "withTap");
        auto *noTap = _find(window.get(), "noTap");
        auto *selected = _find(window.get(), "selected");
        QVERIFY(withTap && noTap && selected);
        // Takes the box's second child as its background fill, so this depends on HoverBox's child
        // order.
        const auto background = [](QQuickItem *box) {
            return box->childItems().at(1)->property("color").value<QColor>();
        };
        // The offscreen platform has no cursor; the shape the box asks for is what counts.
        const auto cursor = [](QQuickItem *box) {
            return Qt::CursorShape(
                box->findChild<QObject *>("hoverHandler")->property("cursorShape").toInt());
        };
        // (350, 280) lies outside all three boxes, so none is hovered: the plain box stays
        // transparent and the selected one keeps its fill.
        QTest::mouseMove(window.get(), QPoint(350, 280));
        QTRY_VERIFY(!withTap->property("hovered").toBool());
        QCOMPARE(background(withTap), QColor(Qt::transparent));
        QCOMPARE(background(selected).rgba(), QRgb(0xFFE6E6EB));

        // (50, 25) is the middle of the first box.
        QTest::mouseMove(window.get(), QPoint(50, 25));
        QTRY_VERIFY(withTap->property("hovered").toBool());
        QCOMPARE(background(withTap).rgba(), QRgb(0xFFEFEFF2));
        QCOMPARE(cursor(withTap), Qt::PointingHandCursor);
        // A click on the content, not only on the box's empty parts, is a tap.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        // The click at (5, 5) lands where the Text label sits at the box's corner.
        QCOMPARE(window->property("taps").toInt(), 1);

        // (50, 125) is the middle of the second box; it lights up and asks for a hand cursor too,
        // but a click there adds no tap.
        QTest::mouseMove(window.get(), QPoint(50, 125));
        QTRY_VERIFY(noTap->property("hovered").toBool());
        QVERIFY(!withTap->property("hovered").toBool());
        QCOMPARE(background(noTap).rgba(), QRgb(0xFFEFEFF2));
        QCOMPARE(cursor(noTap), Qt::PointingHandCursor);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(50, 125));
        QCOMPARE(window->property("taps").toInt(), 1);
        // A click gives no focus, so no ring.
        QVERIFY(!withTap->hasActiveFocus());

        // Tab reaches each box with its ring; Space and Enter tap.
        const auto ring = [](QQuickItem *box) { return box->findChild<QQuickItem *>("focusRing"); };
        QVERIFY(!ring(withTap)->isVisible());
        // From no focus, the first Tab reaches the first box; Space and Return then add one tap
        // each: 1 + 2 = 3.
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QTRY_VERIFY(withTap->hasActiveFocus());
        QVERIFY(ring(withTap)->isVisible());
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(window->property("taps").toInt(), 3);
        // The second Tab moves focus and the ring to the box without a tap handler.
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QVERIFY(noTap->hasActiveFocus());
        QVERIFY(!ring(withTap)->isVisible());
        QVERIFY(ring(noTap)->isVisible());
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(withTap);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
    }

    // The tip shows on hover and goes at a press, so that it never covers what the
    // press opened (a file dialog, a menu); it comes back on the next hover.
    void iconButtonTipGoesAtAPress()
    {
        // Hover as on a desktop: the offscreen platform asks for no hover effects.
        auto window = _show(R"(
            AppIconButton { objectName: "attach"; x: 20; y: 20; hoverEnabled: true
                            iconName: "attach_file"; tip: "发送文件 / 图片" })");
        QVERIFY(window);
        auto *button = _find(window.get(), "attach");
        QVERIFY(button);
        // The tooltip is found by class name among all descendants; if there are several, the last
        // one found is kept.
        QObject *tip = nullptr;
        for (QObject *child : button->findChildren<QObject *>())
            if (child->inherits("QQuickToolTip"))
                tip = child;
        QVERIFY(tip);
        // (16, 16) in the button's own coordinates is mapped to the window; (300, 250) lies well
        // outside the button.
        const QPoint over = button->mapToScene(QPointF(16, 16)).toPoint();
        const QPoint away(300, 250);

        // Moving away and then back gives a fresh hover entry.
        QTest::mouseMove(window.get(), away);
        QTest::mouseMove(window.get(), over);
        QTRY_VERIFY(button->property("hovered").toBool());
        QTRY_VERIFY(tip->property("visible").toBool());
        QTest::mousePress(window.get(), Qt::LeftButton, {}, over);
        QTRY_VERIFY(!tip->property("visible").toBool());
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, over);
        // A small move while still over the button does not bring the tip back; only a new hover
        // does.
        QTest::mouseMove(window.get(), over + QPoint(2, 0));
        QVERIFY(!tip->property("visible").toBool());

        // Leaving the button and entering again shows the tip once more.
        QTest::mouseMove(window.get(), away);
        QTRY_VERIFY(!button->property("hovered").toBool());
        QTest::mouseMove(window.get(), over);
        QTRY_VERIFY(tip->property("visible").toBool());
    }

    // In a window too short for it a dialog is as tall as the window allows: its buttons
    // stay in view and take a click, and the wheel brings its text's end into view.
    void dialogFitsAShortWindow()
    {
        // Forty lines of text make the dialog far taller than the window; it opens as soon as it
        // is created.
        auto window = _show(R"(
            ConfirmDialog { objectName: "question"; title: "删除"; confirmText: "删除"
                            text: Array(40).fill("一行说明").join("\n")
                            Component.onCompleted: open() })");
        QVERIFY(window);
        // The window shrinks after the dialog is built; QTRY waits until the content item has
        // taken the new height.
        window->resize(400, 240);
        auto *dialog = _find<QObject>(window.get(), "question");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_COMPARE(window->contentItem()->height(), 240.0);
        // The dialog must leave at least 24 px of the 240 px window free and must not start above
        // its top.
        QTRY_VERIFY(dialog->property("height").toReal() <= 240 - 24);
        QVERIFY(dialog->property("y").toReal() >= 0);

        auto *content = _find(window.get(), "dialogContent");
        // The text needs scrolling: its content is taller than the area that shows it.
        QVERIFY(content->property("contentHeight").toReal() > content->height());
        const QPoint over =
            content->mapToScene(QPointF(content->width() / 2, content->height() / 2)).toPoint();
        // Sends up to 100 downward notches (−120 each) at the middle of the content and waits for
        // each scroll to settle; the loop ends early at the end of the text, and the cap keeps it
        // from running forever.
        for (int notch = 0; notch < 100 && !content->property("atYEnd").toBool(); ++notch) {
            QWheelEvent wheel(over, window->mapToGlobal(over), {}, QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window.get(), &wheel);
            QTRY_VERIFY(!content->property("moving").toBool());
        }
        QVERIFY(content->property("atYEnd").toBool());

        auto *confirm = _find(window.get(), "confirm");
        // The confirm button's box, in window coordinates, must lie wholly inside the 400×240
        // window; a click at its center must emit accepted exactly once.
        const QRectF box = confirm->mapRectToScene(QRectF(0, 0, confirm->width(), confirm->height()));
        QVERIFY2(
            QRectF(0, 0, 400, 240).contains(box),
            qPrintable(
                QStringLiteral("%1 %2 %3 %4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        QSignalSpy accepted(dialog, SIGNAL(accepted()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, box.center().toPoint());
        QCOMPARE(accepted.count(), 1);
    }

    // A field reached with Tab below what a short window shows is scrolled into view,
    // and the one above it again with Shift+Tab.
    void dialogBringsTheFocusedFieldIntoView()
    {
        // Spacing of 400 puts the second field far below what a 240 px window shows.
        auto window = _show(R"(
            AppDialog { objectName: "form"; title: "表单"
                        Component.onCompleted: open()
                        Column { width: parent.width; spacing: 400
                                 AppTextField { objectName: "first"; width: parent.width; focus: true }
                                 AppTextField { objectName: "last"; width: parent.width } } })");
        QVERIFY(window);
        window->resize(400, 240);
        auto *dialog = _find<QObject>(window.get(), "form");
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *content = _find(window.get(), "dialogContent");
        auto *last = _find(window.get(), "last");
        // Wholly inside what the content shows.
        const auto shown = [content](QQuickItem *item) {
            // Maps the item's box into the content's coordinates, so scrolling moves it.
            const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
            return box.top() >= 0 && box.bottom() <= content->height();
        };
        QTRY_VERIFY(_find(window.get(), "first")->hasActiveFocus());
        QVERIFY(!shown(last));
        // Tab moves focus to the lower field; QTRY waits for the content to scroll it into view.
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QVERIFY(last->hasActiveFocus());
        QTRY_VERIFY(shown(last));
        // Key_Backtab is Shift+Tab; it returns focus upward, and the first field must scroll back
        // into view.
        QTest::keyClick(window.get(), Qt::Key_Backtab);
        QTRY_VERIFY(shown(_find(window.get(), "first")));
    }

    void avatarDrawsItsPresence_data()
    {
        // online is spliced into the QML as literal text; undefined means no dot, and that row's
        // color is never read.
        QTest::addColumn<QByteArray>("online");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("absent") << QByteArray("undefined") << false << QRgb(0);
        QTest::newRow("offline") << QByteArray("false") << true << QRgb(0xFFB0B0B5);
        QTest::newRow("online") << QByteArray("true") << true << QRgb(0xFF34C759);
    }
    void avatarDrawsItsPresence()
    {
        QFETCH(QByteArray, online);
        QFETCH(bool, dot);
        QFETCH(QRgb, color);
        auto window =
            _show("AppAvatar { objectName: \"avatar\"; name: \"abc\"; size: 40; online: " + online + " }");
        QVERIFY(window);
        auto *presence = _find(window.get(), "presenceDot");
        QVERIFY(presence);
        QCOMPARE(presence->isVisible(), dot);
        if (dot) {
            QCOMPARE(presence->property("color").value<QColor>().rgba(), color);
            // The dot's right edge, in its parent's coordinates, lands at 41 for an avatar of size
            // 40.
            QCOMPARE(presence->x() + presence->width(), 41.0);
        }
        const QImage frame = window->grabWindow();
        // The same pixel near the top middle is checked in every row, so the presence state does
        // not change the fill there.
        QCOMPARE(frame.pixel(20, 4), QRgb(0xFFA06BD6));
    }

    void brandMarkShowsTheIcon()
    {
        auto window = _show("BrandMark { objectName: \"mark\"; size: 48 }");
        QVERIFY(window);
        auto *mark = _find(window.get(), "mark");
        QVERIFY(mark);
        // The mark reports ready as soon as the window is exposed, and its width follows size.
        QVERIFY(mark->property("ready").toBool());
        QCOMPARE(mark->width(), 48.0);
        const QImage frame = window->grabWindow();
        // The corner is rounded off; the middle is the picture.
        QCOMPARE(frame.pixel(0, 0), QRgb(0xFFFFFFFF));
        QVERIFY(frame.pixel(24, 24) != QRgb(0xFFFFFFFF));
    }

    // In a focused empty field the caret stands before the hint, not on its first character.
    void textFieldHintClearsTheCaret()
    {
        // A placeholder hint in an empty field that is given focus below.
        auto window = _show("AppTextField { objectName: \"field\"; width: 240; placeholderText: \"密码\" }");
        QVERIFY(window);
        auto *field = _find(window.get(), "field");
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        const QList<QQuickItem *> items = field->findChildren<QQuickItem *>();
        // The hint is the visible descendant whose text equals the placeholder.
        const auto hint = std::find_if(items.cbegin(), items.cend(), [](QQuickItem *item) {
            return item->property("text").toString() == "密码" && item->isVisible();
        });
        QVERIFY(hint != items.cend());
        const QRectF caret = field->property("cursorRectangle").toRectF();
        const qreal caretRight = caret.right(); // in the field's own coordinates
        // The hint must begin at least one pixel right of the caret's right edge.
        QVERIFY2(
            (*hint)->x() >= caretRight + 1,
            qPrintable(QStringLiteral("hint at %1, caret ends at %2").arg((*hint)->x()).arg(caretRight)));
    }

    // The mask is a row of bullets about a third of an em apart, not specks an em apart.
    void passwordMaskIsCloseSet()
    {
        // Password echo mode shows the mask character in place of each typed character.
        auto window = _show("AppTextField { objectName: \"field\"; echoMode: TextInput.Password }");
        QVERIFY(window);
        auto *field = _find(window.get(), "field");
        QVERIFY(field);
        const QFont font = field->property("font").value<QFont>();
        const QString mask = field->property("passwordCharacter").toString();
        const QFontMetricsF metrics(font);
        // The mask's advance in the field's font must be at most half its pixel size; at 16 px
        // that is at most 8 px.
        QVERIFY2(metrics.horizontalAdvance(mask) <= 0.5 * font.pixelSize(),
                 qPrintable(QStringLiteral("advance %1 at %2 px")
                                .arg(metrics.horizontalAdvance(mask))
                                .arg(font.pixelSize())));
    }
};

// QTEST_MAIN makes the application object and runs every private slot in turn; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestControls)
#include "test_controls.moc"
