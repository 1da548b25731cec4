// SPDX-License-Identifier: GPL-3.0-or-later
#include "find_item.h"
#include "qml_warnings.h"
#include "test_paths.h"
#include "ui/desktop_dialogs.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

using namespace parlo;
using parlo::test::findItem;

namespace {

// Relative luminance and contrast ratio as WCAG 2 defines them.
double luminance(const QColor &color)
{
    // Linearises one sRGB channel given in 0..1: values up to 0.03928 scale straight down by
    // 12.92, larger ones follow the 2.4 power curve, so 0.5 gives (0.555 / 1.055)^2.4, about
    // 0.214.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Green weighs most and blue least, and the weights sum to 1, so white gives 1.0 and black
    // 0.0.
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// The result does not depend on argument order and runs from 1 for equal colours to 21 for black
// on white, since (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The root listing the tests expect when no filter applies: folders by name before files by name,
// with ".hidden" and ".secret.txt" absent although initTestCase creates them.
const QStringList rootRows{"alpha", "beta", "notes.txt", "photo.PNG", "zebra.jpg"};

} // namespace

// The app's own file and folder chooser, driven as a person drives it, over a
// real folder tree.
class TestFileChooser : public QObject {
    Q_OBJECT

    QQmlEngine _engine;
    // Folder tree built once in initTestCase and shared by every test; QTemporaryDir removes it
    // when the test object is destroyed.
    QTemporaryDir _root;
    // Replaced by each _show and released in cleanup; it owns the picker and chooser, so _picker
    // and _chooser are valid only between those two calls.
    std::unique_ptr<QQuickWindow> _window;
    QObject *_picker = nullptr;
    QObject *_chooser = nullptr;
    // A new spy for each window, counting chosen(QUrl) emissions; the tests check for a count of
    // exactly one to show that no path chooses twice.
    std::unique_ptr<QSignalSpy> _chosen;

    // Absolute path of a name under the root, with '/' separators; tests pass it through
    // toNativeSeparators before comparing it with the path bar.
    QString _path(const QString &name) const { return QDir(_root.path()).filePath(name); }

    // A window with a picker for `kind` ("file", "folder", "filtered") starting in the tree's root.
    bool _show(const QByteArray &kind, bool dark = false)
    {
        // The start folder goes in as an encoded file URL inside a single-quoted QML string,
        // followed by one line for each extra property.
        QByteArray props = "currentFolder: '" + QUrl::fromLocalFile(_root.path()).toEncoded() + "'\n";
        // Folder mode; the folder test expects it to list folders only and to label the accept
        // button "选择".
        if (kind == "folder")
            props += "selectFolder: true\n";
        // Two filters; the filter test expects the first, the image patterns, to apply as soon as
        // the chooser opens.
        if (kind == "filtered")
            props += "nameFilters: ['图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)', '文本 (*.txt)']\n";
        // The shared engine compiles this inline QML with an empty URL; the alias lets _show reach
        // the picker through the window's "picker" property.
        QQmlComponent component(&_engine);
        // The theme mode is set on every load, light unless dark is asked, so no test starts from
        // a mode that an earlier one left on the shared engine.
        component.setData("import QtQuick\nimport Parlo\nWindow { width: 800; height: 600; visible: true\n"
                          "property alias picker: picker\n" +
                              QByteArray(dark ? "Component.onCompleted: Theme.mode = Theme.Dark\n"
                                              : "Component.onCompleted: Theme.mode = Theme.Light\n") +
                              "FilePicker { id: picker; title: '选择'\n" + props + "}\n}",
                          QUrl());
        // create() returns null when the QML fails to compile or build, and qobject_cast gives
        // null when the root is not a QQuickWindow; either way the error text is logged and false
        // returned, which the callers' QVERIFY turns into a failure.
        _window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!_window) {
            qWarning() << component.errorString();
            return false;
        }
        // Mouse and key events are sent only after the window is exposed, so they reach the scene.
        if (!QTest::qWaitForWindowExposed(_window.get()))
            return false;
        _picker = _window->property("picker").value<QObject *>();
        // The chooser is looked up by object name among the picker's children; the tests poll its
        // "opened" and "visible" properties.
        _chooser = _picker->findChild<QObject *>(QStringLiteral("fileChooser"));
        _chosen = std::make_unique<QSignalSpy>(_picker, SIGNAL(chosen(QUrl)));
        // open is invoked by name and runs asynchronously; _show returns true only once the
        // chooser reports "opened", and false if that does not happen before qWaitFor's default
        // timeout.
        QMetaObject::invokeMethod(_picker, "open");
        return QTest::qWaitFor([this] { return _chooser->property("opened").toBool(); });
    }

    // Every lookup searches under the window's content item; a missing name yields whatever
    // findItem returns, and callers dereference it straight away.
    QQuickItem *_item(const QString &name) const { return findItem(_window->contentItem(), name); }
    // Rows are named after their entries, so _row("alpha") looks up "chooserRow_alpha".
    QQuickItem *_row(const QString &name) const { return _item(QStringLiteral("chooserRow_") + name); }
    QString _shownPath() const { return _item(QStringLiteral("chooserPath"))->property("text").toString(); }

    // The names of the rows the list shows, in order.
    QStringList _rows() const
    {
        QQuickItem *list = _item(QStringLiteral("chooserList"));
        QStringList names;
        // Walks the view's count and asks for each delegate; itemAtIndex gives null for a delegate
        // that is not instantiated, and that row becomes an empty string, so a comparison fails
        // instead of crashing.
        for (int i = 0; i < list->property("count").toInt(); ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            names << (row ? row->property("text").toString() : QString());
        }
        return names;
    }

    // Scene coordinates are what QTest's window mouse functions take; a 200×40 item at scene (10,
    // 50) gives (110, 70).
    QPoint _centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void _click(QQuickItem *item) { QTest::mouseClick(_window.get(), Qt::LeftButton, {}, _centre(item)); }
    void _doubleClick(QQuickItem *item)
    {
        QTest::mouseDClick(_window.get(), Qt::LeftButton, {}, _centre(item));
    }
    // Polls "visible" rather than "opened": the tests see "opened" turn false at once on accept,
    // while the chooser stays visible until it has finished closing.
    bool _closed() const
    {
        return QTest::qWaitFor([this] { return !_chooser->property("visible").toBool(); });
    }

private slots:
    void initTestCase()
    {
        // Process-wide switch, set once before _show creates any picker.
        DesktopDialogs::forceOwnChooser(true);
        // The Parlo QML module is imported from the data folder beside the test binaries.
        _engine.addImportPath(test::binDir() + QStringLiteral("/data"));
        QVERIFY(_root.isValid());
        const QDir root(_root.path());
        // Created in an order different from the expected listing, so the listing's sort is what
        // is checked; ".hidden" is there to show hidden entries are left out, and "alpha/inner"
        // gives the folder test a subfolder to see.
        for (const char *folder : {"beta", "alpha", ".hidden", "alpha/inner"})
            QVERIFY(root.mkpath(QLatin1String(folder)));
        for (const char *file : {"notes.txt", "photo.PNG", "zebra.jpg", ".secret.txt", "alpha/inside.txt"}) {
            QFile made(root.filePath(QLatin1String(file)));
            // Opening for writing creates an empty file; each QFile closes when the loop iteration
            // ends.
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
    }

    // init runs before every test function, so this is armed for each test anew.
    void init() { failOnQmlWarnings(); }

    void cleanup()
    {
        // The spy goes first, while the picker it watches still exists; resetting the window then
        // deletes the picker and chooser.
        _chosen.reset();
        _window.reset();
    }

    // Folders first, hidden entries hidden, nothing selected until a row is clicked:
    // "打开" waits for one. A double-click enters a folder.
    void doubleClickEntersAFolderAndOpenChoosesAFile()
    {
        QVERIFY(_show("file"));
        // The chooser starts in currentFolder, and the path bar shows it with native separators.
        QTRY_COMPARE(_shownPath(), QDir::toNativeSeparators(_root.path()));
        QTRY_COMPARE(_rows(), rootRows);
        QQuickItem *open = _item(QStringLiteral("chooserAccept"));
        QCOMPARE(open->property("text").toString(), "打开");
        // With no row chosen, "打开" has nothing to open, so it must be disabled.
        QVERIFY(!open->isEnabled());
        QVERIFY(!_row("alpha")->property("chosen").toBool());

        _doubleClick(_row("alpha"));
        QTRY_COMPARE(_shownPath(), QDir::toNativeSeparators(_path("alpha")));
        QTRY_COMPARE(_rows(), QStringList({"inner", "inside.txt"}));
        // Entering a folder leaves no row chosen, so "打开" is disabled again.
        QVERIFY(!open->isEnabled());

        // One click chooses a row without entering or accepting it, and that alone enables the
        // button.
        _click(_row("inside.txt"));
        QVERIFY(_row("inside.txt")->property("chosen").toBool());
        QVERIFY(open->isEnabled());
        _click(open);
        QVERIFY(_closed());
        QCOMPARE(_chosen->count(), 1);
        // The signal carries the file URL of the absolute path, not the name alone.
        QCOMPARE(_chosen->at(0).at(0).toUrl(), QUrl::fromLocalFile(_path("alpha/inside.txt")));
    }

    // The arrow keys select, Enter opens a folder or chooses a file, Backspace goes up.
    void keyboardSelectsAndEnterAccepts()
    {
        QVERIFY(_show("file"));
        QTRY_COMPARE(_rows(), rootRows);
        // From no selection, the first Down chooses the first row, "alpha".
        QTest::keyClick(_window.get(), Qt::Key_Down);
        QVERIFY(_row("alpha")->property("chosen").toBool());
        QTest::keyClick(_window.get(), Qt::Key_Return);
        QTRY_COMPARE(_shownPath(), QDir::toNativeSeparators(_path("alpha")));
        // Backspace goes to the parent folder and relists it.
        QTest::keyClick(_window.get(), Qt::Key_Backspace);
        QTRY_COMPARE(_shownPath(), QDir::toNativeSeparators(_root.path()));
        QTRY_COMPARE(_rows(), rootRows);
        // The walk also shows that going up leaves no row chosen: Downs then reach alpha, beta,
        // notes.txt and photo.PNG, and Up returns to notes.txt; had "alpha" stayed chosen, the
        // same keys would end on photo.PNG.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(_window.get(), Qt::Key_Down);
        QTest::keyClick(_window.get(), Qt::Key_Up);
        QVERIFY(_row("notes.txt")->property("chosen").toBool());
        // The first Return chooses the file and starts the close; the second arrives while the
        // chooser is closing and must not add a second emission.
        QTest::keyClick(_window.get(), Qt::Key_Return);
        QTest::keyClick(_window.get(), Qt::Key_Return);
        QVERIFY(_closed());
        QCOMPARE(_chosen->count(), 1);
        QCOMPARE(_chosen->at(0).at(0).toUrl(), QUrl::fromLocalFile(_path("notes.txt")));
    }

    // The second click of a double-click on "打开" lands on a closing chooser.
    void doubleClickOnOpenChoosesOnce()
    {
        QVERIFY(_show("file"));
        QTRY_COMPARE(_rows(), rootRows);
        // The click chooses the file so that "打开" is enabled; the double-click's first press
        // accepts and its second lands on the closing chooser.
        _click(_row("zebra.jpg"));
        _doubleClick(_item(QStringLiteral("chooserAccept")));
        QVERIFY(_closed());
        QCOMPARE(_chosen->count(), 1);
        QCOMPARE(_chosen->at(0).at(0).toUrl(), QUrl::fromLocalFile(_path("zebra.jpg")));
    }

    // A file chosen by a double-click or Enter closes the chooser, and what comes while it
    // closes (Enter, or a double-click on the row) chooses nothing more.
    void choosingTwiceWhileClosingChoosesOnce_data()
    {
        // One row for each order of the two ways of choosing.
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("double-click, then Enter") << false;
        QTest::newRow("Enter, then a double-click") << true;
    }

    void choosingTwiceWhileClosingChoosesOnce()
    {
        QFETCH(bool, byKeys);
        QVERIFY(_show("file"));
        QTRY_COMPARE(_rows(), rootRows);
        QQuickItem *row = _row("notes.txt");
        // Enter accepts the clicked row; "opened" is false at once, and the double-click then
        // falls on a row of a closing chooser.
        if (byKeys) {
            _click(row);
            QTest::keyClick(_window.get(), Qt::Key_Return);
            QVERIFY(!_chooser->property("opened").toBool());
            _doubleClick(row);
        } else {
            // The double-click chooses the file itself; the Return that follows comes while the
            // chooser is closing.
            _doubleClick(row);
            QVERIFY(!_chooser->property("opened").toBool());
            QTest::keyClick(_window.get(), Qt::Key_Return);
        }
        QVERIFY(_closed());
        QCOMPARE(_chosen->count(), 1);
        QCOMPARE(_chosen->at(0).at(0).toUrl(), QUrl::fromLocalFile(_path("notes.txt")));
    }

    // Escape closes without choosing, even with a row chosen; the spy must stay at zero.
    void escapeCancels()
    {
        QVERIFY(_show("file"));
        QTRY_COMPARE(_rows(), rootRows);
        _click(_row("notes.txt"));
        QTest::keyClick(_window.get(), Qt::Key_Escape);
        QVERIFY(_closed());
        QCOMPARE(_chosen->count(), 0);
    }

    // The first filter applies at first, regardless of the letters' case; another
    // one picked in the combo (opened by a click, chosen with the keys) narrows the
    // list anew. Folders always show.
    void filterComboNarrowsTheList()
    {
        QVERIFY(_show("filtered"));
        // "photo.PNG" passes "*.png" despite its upper-case extension, "notes.txt" is filtered
        // out, and both folders stay.
        QTRY_COMPARE(_rows(), QStringList({"alpha", "beta", "photo.PNG", "zebra.jpg"}));
        QQuickItem *combo = _item(QStringLiteral("chooserFilters"));
        QVERIFY(combo->isVisible());
        // The combo shows the first filter's full text, patterns included.
        QCOMPARE(combo->property("displayText").toString(), "图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)");
        // The click opens the combo's popup; keys are sent only once it reports "opened", so they
        // reach its list.
        _click(combo);
        QObject *popup = combo->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        // Down moves to the second filter and Return takes it, which should give index 1 and hide
        // the popup.
        QTest::keyClick(_window.get(), Qt::Key_Down);
        QTest::keyClick(_window.get(), Qt::Key_Return);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_COMPARE(combo->property("currentIndex").toInt(), 1);
        // The text filter now shows "notes.txt" in place of the images, and the folders stay.
        QTRY_COMPARE(_rows(), QStringList({"alpha", "beta", "notes.txt"}));
    }

    // "选择" takes the selected folder, or the folder shown when none is selected.
    void folderChooserTakesTheSelectedOrShownFolder()
    {
        // In folder mode files are not listed at all.
        QVERIFY(_show("folder"));
        QTRY_COMPARE(_rows(), QStringList({"alpha", "beta"}));
        QQuickItem *choose = _item(QStringLiteral("chooserAccept"));
        QCOMPARE(choose->property("text").toString(), "选择");
        // With "beta" chosen, "选择" takes that folder and not the one shown.
        _click(_row("beta"));
        _click(choose);
        QVERIFY(_closed());
        QCOMPARE(_chosen->at(0).at(0).toUrl(), QUrl::fromLocalFile(_path("beta")));

        // The same picker opens again, and the spy keeps counting, so this choice arrives at index
        // 1.
        QMetaObject::invokeMethod(_picker, "open");
        QTRY_VERIFY(_chooser->property("opened").toBool());
        // Inside "alpha" nothing is chosen and "inner" is only listed, so "选择" takes the shown
        // folder, "alpha" itself.
        _doubleClick(_row("alpha"));
        QTRY_COMPARE(_shownPath(), QDir::toNativeSeparators(_path("alpha")));
        QTRY_COMPARE(_rows(), QStringList({"inner"}));
        _click(choose);
        QVERIFY(_closed());
        QCOMPARE(_chosen->count(), 2);
        QCOMPARE(_chosen->at(1).at(0).toUrl(), QUrl::fromLocalFile(_path("alpha")));
    }

    // The path bar is read on the dark theme's own field colour.
    void pathBarIsReadableInTheDarkTheme()
    {
        // The dark theme is set on completion of the window, before the picker opens.
        QVERIFY(_show("file", true));
        const QColor text = _item(QStringLiteral("chooserPath"))->property("color").value<QColor>();
        const QColor bar = _item(QStringLiteral("chooserPathBar"))->property("color").value<QColor>();
        // The bar must itself be dark: #333333 has a luminance of about 0.033, well under 0.1.
        QVERIFY2(luminance(bar) < 0.1, qPrintable(bar.name()));
        // 4.5:1 is the WCAG AA minimum for normal text; text of luminance 0.4 on a 0.033 bar gives
        // 0.45 / 0.083, about 5.4, and passes.
        QVERIFY2(contrast(text, bar) >= 4.5, qPrintable(text.name() + " on " + bar.name()));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestFileChooser)
#include "tst_file_chooser.moc"
