// SPDX-License-Identifier: GPL-3.0-or-later
// The account drawer and the pages and dialogs it leads to, in an offscreen
// window against the real server: opened by mouse, closed by Escape, fields
// that stop at their limit, every dialog named and reached by Tab.

#include "accessibility_walk.h"
#include "home_window.h"
#include "qml_warnings.h"
#include "server_process.h"
#include "ui/desktop_dialogs.h"
#include "ui/theme_provider.h"

#include <QAccessible>
#include <QQmlExpression>
#include <QTest>
#include <cmath>

using namespace parlo;
using namespace parlo::test;

namespace {

void click(QQuickWindow *window, QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(window, button, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Types Latin letters as key presses into the window's focused item.
void type(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

double luminance(const QColor &colour)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The highest contrast ratio between a point drawn inside the middle half of the
// badge and the badge's own fill.
double strongestContrast(const QImage &drawn, QQuickItem *badge)
{
    const double fill = luminance(badge->property("color").value<QColor>());
    const QRectF middle = badge->mapRectToScene(
        QRectF(badge->width() / 4, badge->height() / 4, badge->width() / 2, badge->height() / 2));
    const QRect pixels =
        QRectF(middle.topLeft() * drawn.devicePixelRatio(), middle.size() * drawn.devicePixelRatio())
            .toAlignedRect();
    double strongest = 1.0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const double drawnHere = luminance(drawn.pixelColor(x, y));
            strongest =
                std::max(strongest, (std::max(fill, drawnHere) + 0.05) / (std::min(fill, drawnHere) + 0.05));
        }
    }
    return strongest;
}

bool isOpen(QObject *popup)
{
    return popup && popup->property("opened").toBool();
}

bool isClosed(QObject *popup)
{
    return popup && !popup->property("visible").toBool();
}

// Rows of click styles: a system double-click, or two clicks 25 ms apart as a person makes them.
void clickStyles()
{
    QTest::addColumn<bool>("system");
    QTest::newRow("double-click") << true;
    QTest::newRow("two clicks 25 ms apart") << false;
}

void doubleClick(QQuickWindow *window, QQuickItem *item, bool system)
{
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    if (system) {
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        return;
    }
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QTest::qWait(25);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

} // namespace

class AccountScreensTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("i-ann"), QStringLiteral("i-ben"), QStringLiteral("i-cat")}};
    std::unique_ptr<SignedInClient> _ann, _ben, _cat;

    QObject *_popup(const HomeWindow &ui, const char *name) const
    {
        return ui.find("homeScreen")->findChild<QObject *>(QLatin1String(name));
    }
    // The settings page open, with both save folders set to `files`, which holds one
    // empty file named `name`: not the download folder of whoever runs the test.
    void _settingsOverOneFile(HomeWindow &ui, const QTemporaryDir &files, const QString &name)
    {
        QFile file(files.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        await(ui.state->setFileDir(files.path()));
        await(ui.state->setImageDir(files.path()));
        _fromDrawer(ui, QStringLiteral("settingsItem"));
    }
    // Clicks a drawer item; the drawer closes first.
    void _fromDrawer(HomeWindow &ui, const QString &item)
    {
        QObject *drawer = _popup(ui, "accountDrawer");
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(isOpen(drawer));
        QQuickItem *entry = ui.find(item);
        QVERIFY(entry);
        click(ui.window.get(), entry);
        QTRY_VERIFY(isClosed(drawer));
    }
    // Each dialog is first walked as a screen reader and a keyboard user go through it.
    void _escapeCloses(HomeWindow &ui, QObject *popup)
    {
        QTRY_VERIFY(isOpen(popup));
        const QStringList faults = accessibilityFaults(ui.window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QTest::keyClick(ui.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(isClosed(popup));
    }
    // Clicks an item of a page once the page has slid into place.
    void _openEntry(HomeWindow &ui, const QString &entry)
    {
        QTRY_VERIFY(!ui.find("homePages")->property("busy").toBool());
        QTRY_VERIFY(ui.shown(entry));
        QQuickItem *item = ui.find(entry);
        // An entry below the fold is scrolled up first, as a user would.
        for (QQuickItem *page = item->parentItem(); page; page = page->parentItem()) {
            if (!page->inherits("QQuickFlickable"))
                continue;
            const qreal below = item->mapToItem(page, QPointF(0, item->height())).y() - page->height();
            if (below > 0)
                page->setProperty("contentY", page->property("contentY").toReal() + below);
            break;
        }
        click(ui.window.get(), item);
    }

private slots:
    void init() { failOnQmlWarnings(); }

    void initTestCase()
    {
        DesktopDialogs::forceOwnChooser(true);
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        _ann = std::make_unique<SignedInClient>(_server.baseUrl());
        _ann->registerAccount(QStringLiteral("ann"), QStringLiteral("i-ann"));
        _ben = std::make_unique<SignedInClient>(_server.baseUrl());
        _ben->registerAccount(QStringLiteral("ben"), QStringLiteral("i-ben"));
        _cat = std::make_unique<SignedInClient>(_server.baseUrl());
        _cat->registerAccount(QStringLiteral("cat"), QStringLiteral("i-cat"));
        await(_ann->messaging().addFriend(QStringLiteral("ben")));
    }

    void drawerHeaderAndItsDialogs()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 800);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        await(ui.state->setDeviceName(std::nullopt));
        QTRY_VERIFY(!ui.state->loading());

        QObject *drawer = _popup(ui, "accountDrawer");
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(ui.shown("drawerDeviceName"));
        QCOMPARE(ui.find("drawerDeviceName")->property("text").toString(), QStringLiteral("未设置本机名称"));
        QCOMPARE(ui.find("drawerUsername")->property("text").toString(), QStringLiteral("ann"));
        _escapeCloses(ui, drawer);

        _fromDrawer(ui, QStringLiteral("friendListItem"));
        QObject *friends = _popup(ui, "friendListDialog");
        QTRY_VERIFY(isOpen(friends));

        // A secondary click opens the row's menu; Escape closes only the menu.
        QTRY_VERIFY(ui.find("friendRow"));
        QQuickItem *row = ui.find("friendRow");
        click(ui.window.get(), row, Qt::RightButton);
        QObject *menu = _popup(ui, "friendMenu");
        _escapeCloses(ui, menu);
        QVERIFY(isOpen(friends));

        // The row's "更多" follows it for the keyboard, opens the same menu and has the
        // focus again when the menu goes; it shows under the pointer as well.
        QQuickItem *more = ui.find("friendMore");
        QTest::mouseMove(ui.window.get(), QPoint(2, 2));
        QTRY_VERIFY(row->isAncestorOf(ui.window->activeFocusItem()));
        QVERIFY(more->isVisible());
        QTest::keyClick(ui.window.get(), Qt::Key_Tab);
        QCOMPARE(ui.window->activeFocusItem(), more);
        QCOMPARE(QAccessible::queryAccessibleInterface(more)->text(QAccessible::Name),
                 QStringLiteral("更多"));
        QTest::keyClick(ui.window.get(), Qt::Key_Space);
        _escapeCloses(ui, menu);
        QTRY_COMPARE(ui.window->activeFocusItem(), more);
        QTest::keyClick(ui.window.get(), Qt::Key_Tab);
        QVERIFY(!row->isAncestorOf(ui.window->activeFocusItem()));
        QTRY_VERIFY(!more->isVisible());
        QTest::mouseMove(ui.window.get(),
                         row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QTRY_VERIFY(more->isVisible());
        click(ui.window.get(), more);
        _escapeCloses(ui, menu);
        QVERIFY(isOpen(friends));

        // "删除好友" asks first; Escape answers no and keeps the list open.
        click(ui.window.get(), row, Qt::RightButton);
        QTRY_VERIFY(isOpen(menu));
        QTRY_VERIFY(ui.shown("removeFriendItem"));
        click(ui.window.get(), ui.find("removeFriendItem"));
        QObject *confirm = _popup(ui, "removeFriendConfirm");
        QTRY_VERIFY(isOpen(confirm));
        QCOMPARE(ui.find("confirmText")->property("text").toString(),
                 QStringLiteral("确定删除好友 ben 吗？聊天记录仍会保留。"));
        _escapeCloses(ui, confirm);
        QVERIFY(isOpen(friends));
        QCOMPARE(ui.state->friends().size(), 1);
        _escapeCloses(ui, friends);

        _fromDrawer(ui, QStringLiteral("inviteCodeItem"));
        // Built when the claimed codes come.
        QObject *codes = nullptr;
        QTRY_VERIFY((codes = _popup(ui, "inviteCodeDialog")) && isOpen(codes));
        QTRY_VERIFY(anyItem(ui.window->contentItem(),
                            [](QQuickItem *item) { return item->objectName() == "inviteCodeBox"; }));
        _escapeCloses(ui, codes);
    }

    void settingsPageAndItsDialogs()
    {
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 500);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        _fromDrawer(ui, QStringLiteral("settingsItem"));
        QTRY_VERIFY(ui.shown("settingsScreen"));

        // A longer name given before shows whole and "保存" keeps it; typing never lengthens it.
        const QString longName = QStringLiteral("Windows · DESKTOP-ABC1234");
        await(ui.state->setDeviceName(longName));
        _openEntry(ui, QStringLiteral("deviceNameEntry"));
        QObject *deviceName = _popup(ui, "deviceNameDialog");
        QTRY_VERIFY(isOpen(deviceName));
        QQuickItem *field = ui.find("deviceNameField")->childItems().first();
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), longName);
        QCOMPARE(findItem(ui.find("deviceNameField"), "counter")->property("text").toString(),
                 QStringLiteral("25/24"));
        QTest::keyClick(ui.window.get(), Qt::Key_End);
        type(ui.window.get(), QStringLiteral("x"));
        QCOMPARE(field->property("text").toString(), longName);
        click(ui.window.get(), ui.find("save"));
        QTRY_VERIFY(isClosed(deviceName));
        QCOMPARE(ui.state->deviceName(), std::optional<QString>(longName));

        // Shortened, it stops at 24 characters again.
        _openEntry(ui, QStringLiteral("deviceNameEntry"));
        QTRY_VERIFY(isOpen(deviceName));
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(ui.window.get(), Qt::Key_End);
        QTest::keyClick(ui.window.get(), Qt::Key_Backspace);
        type(ui.window.get(), QStringLiteral("y"));
        QCOMPARE(field->property("text").toString(), longName.left(24));
        QTest::keySequence(ui.window.get(), QKeySequence::SelectAll);
        type(ui.window.get(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("abcdefghijklmnopqrstuvwx"));
        _escapeCloses(ui, deviceName);
        QVERIFY(ui.state->deviceName() != std::optional<QString>(QStringLiteral("abcdefghijklmnopqrstuvwx")));

        // "选择文件夹" opens the picker in the folder in use, each in its own.
        QTemporaryDir files, images;
        await(ui.state->setFileDir(files.path()));
        await(ui.state->setImageDir(images.path()));
        for (const char *entry : {"fileDirEntry", "imageDirEntry"}) {
            const bool forFiles = entry == QLatin1String("fileDirEntry");
            _openEntry(ui, QLatin1String(entry));
            QObject *choice = _popup(ui, forFiles ? "fileFolderDialog" : "imageFolderDialog");
            _escapeCloses(ui, choice);

            _openEntry(ui, QLatin1String(entry));
            QTRY_VERIFY(isOpen(choice));
            QObject *picker = choice->findChild<QObject *>(QStringLiteral("folderPicker"));
            QVERIFY(picker);
            QObject *chooser = picker->findChild<QObject *>(QStringLiteral("fileChooser"));
            QVERIFY(chooser);
            QQuickItem *choose = findItem(choice->property("contentItem").value<QQuickItem *>(),
                                          QStringLiteral("chooseFolder"));
            QVERIFY(choose);
            click(ui.window.get(), choose);
            QTRY_VERIFY(isClosed(choice));
            QTRY_VERIFY(chooser->property("opened").toBool());
            QCOMPARE(ui.find("chooserPath")->property("text").toString(),
                     QDir::toNativeSeparators((forFiles ? files : images).path()));
            QTest::keyClick(ui.window.get(), Qt::Key_Escape);
            QTRY_VERIFY(!chooser->property("visible").toBool());
        }
        _openEntry(ui, QStringLiteral("deleteAccountEntry"));
        QObject *deletion = _popup(ui, "deleteAccountDialog");
        QTRY_VERIFY(isOpen(deletion));
        QCOMPARE(ui.find("deleteAccountPrompt")->property("text").toString(),
                 QStringLiteral("请输入用户名 ann 以确认："));
        _escapeCloses(ui, deletion);
        QVERIFY(ui.state->signedIn());

        // Escape on the page goes back, and the home screen has the focus: the drawer
        // entry that opened the page is gone with the drawer.
        QTest::keyClick(ui.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!ui.shown("settingsScreen"));
        QVERIFY(ui.shown("homeCompact"));
        QTRY_VERIFY(ui.window->activeFocusItem() &&
                    ui.find("homeCompact")->isAncestorOf(ui.window->activeFocusItem()));
    }

    void profileAndStoragePages()
    {
        QTemporaryDir files;
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 800);
        _settingsOverOneFile(ui, files, QStringLiteral("report.pdf"));
        if (QTest::currentTestFailed())
            return;

        _openEntry(ui, QStringLiteral("profileEntry"));
        QTRY_VERIFY(ui.shown("profileScreen"));
        // The camera badge is drawn over the avatar, not under it: a point of its fill
        // beside the icon shows the badge's colour.
        QQuickItem *badge = ui.find("cameraBadge");
        QVERIFY(badge);
        const auto drawnAtFill = [&] {
            const QImage drawn = ui.window->grabWindow();
            const QPointF fill = badge->mapToScene(QPointF(6, badge->height() / 2));
            return drawn.pixelColor((fill * drawn.devicePixelRatio()).toPoint());
        };
        QTRY_COMPARE(drawnAtFill(), badge->property("color").value<QColor>());
        // The camera stands out from the badge in both themes (the primary is white in the dark one).
        QQmlExpression themeOf(qmlContext(badge), badge, QStringLiteral("Theme"));
        auto *theme = qobject_cast<ThemeProvider *>(themeOf.evaluate().value<QObject *>());
        QVERIFY(theme);
        for (const ThemeProvider::Mode mode : {ThemeProvider::Light, ThemeProvider::Dark}) {
            theme->setMode(mode);
            QTRY_COMPARE(drawnAtFill(), badge->property("color").value<QColor>());
            QVERIFY2(strongestContrast(ui.window->grabWindow(), badge) >= 3.0,
                     theme->dark() ? "dark" : "light");
        }
        QQuickItem *nickname = ui.find("nicknameField")->childItems().first();
        QTRY_VERIFY(nickname->hasActiveFocus());
        QTest::keySequence(ui.window.get(), QKeySequence::SelectAll);
        type(ui.window.get(), QString(33, QLatin1Char('n')));
        QCOMPARE(nickname->property("text").toString(), QString(32, QLatin1Char('n')));
        QTest::keyClick(ui.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!ui.shown("profileScreen"));
        QTRY_VERIFY(ui.shown("settingsScreen"));

        _openEntry(ui, QStringLiteral("storageEntry"));
        QTRY_VERIFY(ui.shown("storageScreen"));
        QTRY_VERIFY(ui.shown("clearAll"));
        QTRY_VERIFY(ui.shown("fileName"));
        QCOMPARE(ui.find("fileName")->property("text").toString(), QStringLiteral("report.pdf"));
        _openEntry(ui, QStringLiteral("clearAll"));
        QObject *clear = ui.find("storageScreen")->findChild<QObject *>(QStringLiteral("clearAllDialog"));
        QTRY_VERIFY(isOpen(clear));
        QQuickItem *question = findItem(clear->property("contentItem").value<QQuickItem *>(), "confirmText");
        QVERIFY(question);
        QCOMPARE(question->property("text").toString(),
                 QStringLiteral("将删除下列目录中保存的所有文件与图片，此操作不可恢复。\n\n") +
                     QDir::toNativeSeparators(files.path()));
        _escapeCloses(ui, clear);
        QVERIFY(QFileInfo::exists(files.filePath(QStringLiteral("report.pdf"))));
        QTest::keyClick(ui.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!ui.shown("storageScreen"));
    }

    // A double-click on "删除" removes the friend once: no second request, whose
    // "找不到对应的内容" would follow "已删除好友".
    void friendRemovedOnce_data() { clickStyles(); }

    void friendRemovedOnce()
    {
        QFETCH(bool, system);
        await(_ann->messaging().addFriend(QStringLiteral("cat")));
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 800);
        QVERIFY(ui.window);
        QVERIFY(QTest::qWaitForWindowExposed(ui.window.get()));
        QTRY_COMPARE(ui.state->friends().size(), 2);
        _fromDrawer(ui, QStringLiteral("friendListItem"));
        QObject *friends = _popup(ui, "friendListDialog");
        QTRY_VERIFY(isOpen(friends));
        QQuickItem *row = nullptr;
        QTRY_VERIFY(anyItem(ui.window->contentItem(), [&row](QQuickItem *item) {
            if (item->objectName() != QLatin1String("friendRow") ||
                item->property("displayName").toString() != QLatin1String("cat"))
                return false;
            row = item;
            return true;
        }));
        click(ui.window.get(), row, Qt::RightButton);
        QObject *menu = _popup(ui, "friendMenu");
        QTRY_VERIFY(isOpen(menu));
        click(ui.window.get(), ui.find("removeFriendItem"));
        QObject *confirm = _popup(ui, "removeFriendConfirm");
        QTRY_VERIFY(isOpen(confirm));
        const qsizetype removals = _server.log().count("DELETE /api/friends/");

        doubleClick(ui.window.get(), findItem(confirm->property("footer").value<QQuickItem *>(), "confirm"),
                    system);
        QTRY_COMPARE(ui.toast(), QStringLiteral("已删除好友"));
        QTRY_COMPARE(ui.state->friends().size(), 1);
        QCOMPARE(_server.log().count("DELETE /api/friends/"), removals + 1);
        QCOMPARE(ui.toast(), QStringLiteral("已删除好友"));
        QTRY_VERIFY(isClosed(confirm));
        click(ui.window.get(), findItem(friends->property("footer").value<QQuickItem *>(), "close"));
        QTRY_VERIFY(isClosed(friends));
    }

    // A double-click on a saved file's delete button deletes it, and says nothing of a
    // file that is gone: the second click finds the row still there until the scan ends.
    void savedFileDeletedOnce_data() { clickStyles(); }

    void savedFileDeletedOnce()
    {
        QFETCH(bool, system);
        QTemporaryDir files;
        HomeWindow ui(_server.baseUrl(), QStringLiteral("ann"), 800);
        _settingsOverOneFile(ui, files, QStringLiteral("notes.txt"));
        if (QTest::currentTestFailed())
            return;
        _openEntry(ui, QStringLiteral("storageEntry"));
        QTRY_VERIFY(ui.shown("removeFile") && !ui.find("homePages")->property("busy").toBool());

        doubleClick(ui.window.get(), ui.find("removeFile"), system);
        QTRY_VERIFY(ui.shown("storageEmpty"));
        QVERIFY(!QFileInfo::exists(files.filePath(QStringLiteral("notes.txt"))));
        QCOMPARE(ui.toast(), QString());
    }
};

QTEST_MAIN(AccountScreensTest)
#include "tst_account_screens.moc"
