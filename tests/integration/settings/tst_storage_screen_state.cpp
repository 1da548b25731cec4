// SPDX-License-Identifier: GPL-3.0-or-later
// The storage page's state over real folders: which folders are scanned, what
// each list holds and in what order, opening and deleting files.

#include "coro_test.h"
#include "screens/storage/storage_screen_state.h"
#include "signed_in_client.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

namespace {

// Writes `size` bytes, last modified `age` seconds ago.
void makeFile(const QString &path, int size, int age)
{
    QFile file(path);
    // QVERIFY returns only from this helper. A failure is still recorded on the running case.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    file.flush();
    // The modification time is set explicitly, so the newest-first order in the checks does not
    // depend on write timing.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
}

// Reads NameRole row by row, so the result keeps the model's order.
QStringList names(const SavedFileListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row).data(SavedFileListModel::NameRole).toString();
    return names;
}

// A page over an AppState with its own preferences and no session: the screen
// needs only the folders.
struct Page {
    // Members are built in declaration order: prefs exists before state uses its path, and storage
    // before the testers that watch its models.
    QTemporaryDir prefs;
    AppState state{StorageLocation{prefs.path(), false},
                   AppStateOptions{.serverBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9")),
                                   .lan = std::nullopt,
                                   .realtime = false}};
    StorageScreenState storage;
    // Each tester checks the model's invariants on every change and reports any breach as a QtTest
    // failure of the running case.
    QAbstractItemModelTester filesTester{storage.files(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester imagesTester{storage.images(),
                                          QAbstractItemModelTester::FailureReportingMode::QtTest};

    explicit Page(const QString &downloads)
    {
        // Settings are loaded before the page attaches, so folder choices already stored in prefs
        // are seen. The download folder is then given directly instead of the system's.
        await(state.loadSettings());
        storage.setAppState(&state);
        storage.setDownloadFolder(downloads);
    }
    bool scan()
    {
        // The spy exists before scan() is called, so an emission made during the call is not
        // missed. Returns false after 10 s without one.
        QSignalSpy scanned(&storage, &StorageScreenState::scanned);
        storage.scan();
        // A quick listing may end before scan() returns.
        return QTest::qWaitFor([&] { return !scanned.isEmpty(); }, 10000);
    }
};

} // namespace

class StorageScreenStateTest : public QObject {
    Q_OBJECT

private slots:
    void noFolderAtAll()
    {
        Page page{QString()};
        // The page is loading before its first scan.
        QVERIFY(page.storage.loading());
        QVERIFY(page.scan());
        QVERIFY(!page.storage.loading());
        // Each heading carries the count of its list.
        QCOMPARE(page.storage.imageHeading(), QStringLiteral("图片 · 0 项"));
        QCOMPARE(page.storage.fileHeading(), QStringLiteral("文件 · 0 项"));
        QCOMPARE(page.storage.imageFolder(), QString());
        QCOMPARE(page.storage.fileFolder(), QString());
        QVERIFY(page.storage.empty());
    }

    void missingFolderIsNotCreated()
    {
        QTemporaryDir root;
        const QString missing = root.filePath(QStringLiteral("not-yet"));
        // report.pdf in the download folder would be listed if the scan fell back to it. It is
        // not, because the set but missing folder wins.
        makeFile(root.filePath(QStringLiteral("report.pdf")), 10, 0);
        Page page{root.path()};
        await(page.state.setFileDir(missing));
        QVERIFY(page.scan());
        QCOMPARE(page.storage.fileFolder(), missing);
        QCOMPARE(page.storage.files()->rowCount(), 0);
        QCOMPARE(page.storage.fileHeading(), QStringLiteral("文件 · 0 项"));
        // Scanning does not create the missing folder.
        QVERIFY(!QFileInfo::exists(missing));
    }

    void downloadFolderServesBothLists()
    {
        QTemporaryDir downloads;
        // Ages 300, 100, 10 and 20 s give the file order HOLIDAY.JPG, clip.webp.part, notes.txt,
        // old.png. clip.webp.part is not a picture, because it ends in .part.
        makeFile(downloads.filePath(QStringLiteral("old.png")), 2048, 300);
        makeFile(downloads.filePath(QStringLiteral("notes.txt")), 5, 100);
        makeFile(downloads.filePath(QStringLiteral("HOLIDAY.JPG")), 7, 10);
        makeFile(downloads.filePath(QStringLiteral("clip.webp.part")), 7, 20);
        QVERIFY(QDir(downloads.path()).mkdir(QStringLiteral("album")));
        makeFile(downloads.filePath(QStringLiteral("album/inside.png")), 3, 0);

        Page page{downloads.path()};
        QVERIFY(page.scan());
        QCOMPARE(page.storage.imageFolder(), QDir::toNativeSeparators(downloads.path()));
        // With no own folders set, both lists read the download folder.
        QCOMPARE(page.storage.fileFolder(), page.storage.imageFolder());
        // Newest first; pictures by extension in any case; sub-folders not entered.
        QCOMPARE(names(*page.storage.images()), (QStringList{"HOLIDAY.JPG", "old.png"}));
        QCOMPARE(names(*page.storage.files()),
                 (QStringList{"HOLIDAY.JPG", "clip.webp.part", "notes.txt", "old.png"}));
        QCOMPARE(page.storage.imageHeading(), QStringLiteral("图片 · 2 项"));
        QCOMPARE(page.storage.fileHeading(), QStringLiteral("文件 · 4 项"));
        // Row 1 of the pictures is old.png, the older of the two.
        const QModelIndex old = page.storage.images()->index(1);
        QVERIFY(old.data(SavedFileListModel::DetailRole).toString().startsWith(formatBytes(2048) + " · "));
        QCOMPARE(old.data(SavedFileListModel::PathRole).toString(),
                 QDir::toNativeSeparators(downloads.filePath(QStringLiteral("old.png"))));

        // Each picture is tried twice; the second attempt fails quietly.
        QSignalSpy toasts(&page.storage, &StorageScreenState::toast);
        page.storage.clearAll();
        // One toast for the whole clear, despite the failed second attempts.
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("已清理"));
        QVERIFY(page.storage.empty());
        // No files are left at the top level, while the sub-folder and its file are untouched.
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files), QStringList());
        QVERIFY(QFileInfo::exists(downloads.filePath(QStringLiteral("album/inside.png"))));
    }

    void ownFoldersAndDeletingOne()
    {
        QTemporaryDir files, images, downloads;
        // b.zip is newer than a.zip, so it is listed first.
        makeFile(files.filePath(QStringLiteral("a.zip")), 1, 50);
        makeFile(files.filePath(QStringLiteral("b.zip")), 1, 40);
        makeFile(images.filePath(QStringLiteral("cat.gif")), 1, 30);
        // readme.md is not a picture, so the image list skips it. elsewhere.png is ignored because
        // own folders are set.
        makeFile(images.filePath(QStringLiteral("readme.md")), 1, 30);
        makeFile(downloads.filePath(QStringLiteral("elsewhere.png")), 1, 0);
        Page page{downloads.path()};
        await(page.state.setFileDir(files.path()));
        await(page.state.setImageDir(images.path()));
        QVERIFY(page.scan());
        QCOMPARE(names(*page.storage.files()), (QStringList{"b.zip", "a.zip"}));
        QCOMPARE(names(*page.storage.images()), QStringList{"cat.gif"});

        QSignalSpy scanned(&page.storage, &StorageScreenState::scanned);
        // Removing a file triggers one rescan, which drops it from the list.
        page.storage.remove(QDir::toNativeSeparators(files.filePath(QStringLiteral("b.zip"))));
        QTRY_COMPARE(scanned.size(), 1);
        QCOMPARE(names(*page.storage.files()), QStringList{"a.zip"});

        // Deleted by another program after the scan: told, and the lists stay.
        QVERIFY(QFile::remove(files.filePath(QStringLiteral("a.zip"))));
        QSignalSpy toasts(&page.storage, &StorageScreenState::toast);
        page.storage.remove(QDir::toNativeSeparators(files.filePath(QStringLiteral("a.zip"))));
        // The toast comes synchronously, so no QTRY is needed.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("文件不存在，可能已被删除"));
        // A failed removal does not rescan, so the stale row stays.
        QCOMPARE(names(*page.storage.files()), QStringList{"a.zip"});
        page.storage.open(QDir::toNativeSeparators(files.filePath(QStringLiteral("a.zip"))));
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("文件不存在，可能已被删除"));
    }

    // With no program registered for the file's kind, the row says so. The desktop's
    // registry is replaced by an empty one of the test's own.
    void openWithoutAProgramSaysSo()
    {
#if defined(Q_OS_LINUX)
        QTemporaryDir desktop, downloads;
        // Pointing every XDG data and config path at an empty folder leaves no program registered
        // for any file kind.
        for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qputenv(name, QFile::encodeName(desktop.path()));
        // An extension of the test's own, so no program could claim it anyway.
        makeFile(downloads.filePath(QStringLiteral("report.parlo-test")), 1, 0);
        Page page{downloads.path()};
        QSignalSpy toasts(&page.storage, &StorageScreenState::toast);
        page.storage.open(QDir::toNativeSeparators(downloads.filePath(QStringLiteral("report.parlo-test"))));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("没有可以打开该文件的程序"));
#else
        QSKIP("the registry of default programs is replaced only on Linux");
#endif
    }

    void rescanKeepsRowsThatStayed()
    {
        QTemporaryDir downloads;
        makeFile(downloads.filePath(QStringLiteral("keep.txt")), 1, 100);
        Page page{downloads.path()};
        QVERIFY(page.scan());
        QSignalSpy inserted(page.storage.files(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(page.storage.files(), &QAbstractItemModel::modelReset);
        // The new file is newer, so it is listed first.
        makeFile(downloads.filePath(QStringLiteral("new.txt")), 1, 0);
        QVERIFY(page.scan());
        QCOMPARE(names(*page.storage.files()), (QStringList{"new.txt", "keep.txt"}));
        // The rescan inserts the one new row and resets nothing, so the row that stayed keeps its
        // place in the model.
        QCOMPARE(inserted.size(), 1);
        QVERIFY(reset.isEmpty());
    }
};

QTEST_GUILESS_MAIN(StorageScreenStateTest)
#include "tst_storage_screen_state.moc"
