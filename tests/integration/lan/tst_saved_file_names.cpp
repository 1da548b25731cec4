// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pending_file.h"
#include "services/file_saving.h"
#include "services/saved_file_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace parlo;

namespace {

// Written whole, then named, as every save does.
QString saveBytes(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // The path returned is whatever name publishUnique chose in the folder, so callers compare it
    // with the path they asked for to see whether the name was free.
    PendingFile file(folder);
    file.write(bytes);
    return publishUnique(file, folder, name);
}

} // namespace

class SavedFileNamesTest : public QObject {
    Q_OBJECT

private slots:
    // Folder parts are cut at the last '/' or '\\'. The name left is refused if it is empty, "."
    // or "..", holds NUL, a control character, ':' or '?', is a device name in any case and with
    // or without an extension, or ends in a dot or blank.
    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("plain") << "a.txt"
                               << "a.txt";
        // Only the last component survives, so climbing out of the target folder is impossible
        // whichever slash is used.
        QTest::newRow("unix folders") << "../../etc/passwd"
                                      << "passwd";
        QTest::newRow("windows folders") << "..\\..\\Windows\\evil.dll"
                                         << "evil.dll";
        QTest::newRow("mixed") << "a/b\\c.txt"
                               << "c.txt";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("trailing slash") << "folder/"
                                        << "";
        QTest::newRow("dot") << "x/."
                             << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("hidden file kept") << "a/.profile"
                                          << ".profile";
        QTest::newRow("NUL inside") << QStringLiteral("report.pdf") + QChar(0) + QStringLiteral(".exe") << "";
        QTest::newRow("control character") << "a\tb.txt"
                                           << "";
        QTest::newRow("stream colon") << "notes.txt:hidden"
                                      << "";
        QTest::newRow("drive letter") << "C:evil.dll"
                                      << "";
        QTest::newRow("wildcard") << "a?.txt"
                                  << "";
        QTest::newRow("device") << "CON"
                                << "";
        QTest::newRow("device any case, extension") << "nul.txt"
                                                    << "";
        QTest::newRow("numbered device") << "x/Com1.log"
                                         << "";
        // A blank between the device name and the extension still counts as that device.
        QTest::newRow("device with blank") << "LPT9 .txt"
                                           << "";
        QTest::newRow("trailing dot") << "a.txt."
                                      << "";
        QTest::newRow("trailing blank") << "a.txt "
                                        << "";
        // Only the exact device name before the extension is refused, so a longer word that starts
        // with one is kept.
        QTest::newRow("device-like name kept") << "CONSOLE.txt"
                                               << "CONSOLE.txt";
        // Numbered devices are refused only with a single digit, so "com10" passes.
        QTest::newRow("COM10 kept") << "com10"
                                    << "com10";
        QTest::newRow("Chinese kept") << "报告 (最终).docx"
                                      << "报告 (最终).docx";
    }

    // value_or(QString()) turns a refusal into an empty string, matching the empty expected
    // column.
    void safeFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(parlo::safeFileName(name).value_or(QString()), expected);
    }

    // Each row lists files made beforehand, then the name asked for and the free path expected. A
    // seven-character extension keeps the "(n)" before its dot, while the eleven-character one
    // gets it at the end. A leading dot is not an extension.
    void uniquePath_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{} << "a.txt"
                              << "a.txt";
        QTest::newRow("taken") << QStringList{"a.txt"} << "a.txt"
                               << "a(1).txt";
        QTest::newRow("next free") << QStringList{"a.txt", "a(1).txt"} << "a.txt"
                                   << "a(2).txt";
        QTest::newRow("no extension") << QStringList{"README"} << "README"
                                      << "README(1)";
        QTest::newRow("long extension") << QStringList{"x.verylongext"} << "x.verylongext"
                                        << "x.verylongext(1)";
        QTest::newRow("seven after the dot") << QStringList{"x.abcdefg"} << "x.abcdefg"
                                             << "x(1).abcdefg";
        QTest::newRow("leading dot") << QStringList{".env"} << ".env"
                                     << ".env(1)";
        // The dot of a folder name is no extension.
        QTest::newRow("dotted folder") << QStringList{"v1.2/notes"} << "v1.2/notes"
                                       << "v1.2/notes(1)";
    }

    // Every listed file is created empty in a fresh temporary folder before uniquePath is asked
    // about the name.
    void uniquePath()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Made for every row because the "dotted folder" row's existing file lies inside v1.2.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("v1.2")));
        for (const QString &file : existing) {
            // Opening write-only is enough to create the empty file. It closes when f leaves
            // scope.
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(parlo::uniquePath(dir.filePath(name)), dir.filePath(expected));
    }

    // With n.txt and n(1).txt through n(999).txt all taken, the numbered form runs out and
    // uniquePath appends ".1000" to the whole name.
    void uniquePathExhausted()
    {
        QTemporaryDir dir;
        QStringList names{QStringLiteral("n.txt")};
        for (int n = 1; n <= 999; ++n)
            names << QStringLiteral("n(%1).txt").arg(n);
        for (const QString &file : names) {
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(parlo::uniquePath(dir.filePath("n.txt")), dir.filePath("n.txt.1000"));
    }

    // A saved file is as readable as any file the user makes, not owner-only.
    void savedFileFollowsTheUmask_data()
    {
        // The expected mode is 0666 with the mask's bits cleared, for example 0666 & ~022 = 0644.
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("expected");
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("002") << 002 << 0664;
        QTest::newRow("077") << 077 << 0600;
    }
    void savedFileFollowsTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, expected);
        QTemporaryDir dir;
        // The umask is process-wide, so it is restored right after the save, before any check can
        // fail and skip the restore.
        const mode_t previous = ::umask(mode_t(mask));
        const QString written = saveBytes(dir.path(), QStringLiteral("a.txt"), "bytes");
        ::umask(previous);
        QCOMPARE(written, dir.filePath("a.txt"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(written).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), expected);
        // Hidden files are listed too, so this also shows no pending part file was left next to
        // a.txt.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
    }

    // Where a file system cannot make unnamed files, a kill leaves a part file: the next
    // save into that folder removes those of programs that are gone, and no other file.
    void staleParts()
    {
        // Running "true" to completion yields the process id of a program that is no longer
        // running.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted());
        const qint64 gonePid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QTemporaryDir dir;
        // This part names the test's own process, which is still running, so it must survive.
        const QString running =
            QStringLiteral(".parlo-%1-0123456789abcdef.part").arg(QCoreApplication::applicationPid());
        // Kept besides the running writer's part are a ".parlo-" part whose middle is not a
        // process id and hex run, and a ".part" file without the ".parlo-" prefix.
        const QStringList kept{running, ".parlo-notes.part", "a.part"};
        // Stale are a part naming the finished process and one holding only the sixteen hex
        // digits.
        const QStringList stale{QStringLiteral(".parlo-%1-0123456789abcdef.part").arg(gonePid),
                                ".parlo-fedcba9876543210.part"}; // written before parts named their writer
        for (const QString &name : kept + stale) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("plaintext");
        }

        // Saving b.txt into the folder is what triggers the removal of stale parts.
        QCOMPARE(saveBytes(dir.path(), QStringLiteral("b.txt"), "bytes"), dir.filePath("b.txt"));
        QStringList expected = kept + QStringList{"b.txt"};
        expected.sort();
        // Both lists are sorted by name, so the comparison ignores the order of creation.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }
};

// A QCoreApplication is enough because the tests use no widgets.
QTEST_GUILESS_MAIN(SavedFileNamesTest)
#include "tst_saved_file_names.moc"
