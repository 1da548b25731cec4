// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch.h"
#include "test_paths.h"

#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo::runner;

Q_DECLARE_METATYPE(std::u16string)

class TestRunner : public QObject {
    Q_OBJECT

private slots:
    // At 96 DPI the geometry is unscaled. Other rows scale by dpi / 96: at 120 that is 1.25, so
    // 1280x720 becomes 1600x900 and origin 10 becomes 12.5, expected as 13.
    void scalesGeometryToMonitorDpi_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QSize>("size");
        QTest::newRow("96") << 96 << QPoint(10, 10) << QSize(1280, 720);
        QTest::newRow("120") << 120 << QPoint(13, 13) << QSize(1600, 900);
        QTest::newRow("144") << 144 << QPoint(15, 15) << QSize(1920, 1080);
        QTest::newRow("192") << 192 << QPoint(20, 20) << QSize(2560, 1440);
    }
    void scalesGeometryToMonitorDpi()
    {
        QFETCH(int, dpi);
        QFETCH(QPoint, origin);
        QFETCH(QSize, size);
        const PhysicalGeometry geometry = scaleToDpi(windowOrigin, windowSize, dpi);
        QCOMPARE(geometry.origin, origin);
        QCOMPARE(geometry.size, size);
    }

    // A value of 0 means a dark title bar and any other value tested means light. With no value,
    // the result is nullopt instead of a guess.
    void followsSystemThemeValue()
    {
        QCOMPARE(darkTitleBar(0ul), std::optional<bool>(true));
        QCOMPARE(darkTitleBar(1ul), std::optional<bool>(false));
        QCOMPARE(darkTitleBar(7ul), std::optional<bool>(false));
        QCOMPARE(darkTitleBar(std::nullopt), std::nullopt);
    }

    // Any unpaired or reversed surrogate gives an empty result rather than a partial one. Input
    // longer than maxArgumentUnits is cut to exactly that many units.
    void convertsArgumentsToUtf8_data()
    {
        QTest::addColumn<std::u16string>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ascii") << std::u16string(u"--flag") << QByteArray("--flag");
        QTest::newRow("chinese") << std::u16string(u"文件") << QByteArray("\xe6\x96\x87\xe4\xbb\xb6");
        QTest::newRow("emoji pair") << std::u16string(u"\U0001F600") << QByteArray("\xf0\x9f\x98\x80");
        QTest::newRow("empty") << std::u16string() << QByteArray();
        QTest::newRow("lone high surrogate") << std::u16string(u"a\xD83D") << QByteArray();
        QTest::newRow("lone low surrogate") << std::u16string(u"\xDE00x") << QByteArray();
        QTest::newRow("reversed pair") << std::u16string(u"\xDE00\xD83D") << QByteArray();
        QTest::newRow("cut at limit")
            << std::u16string(maxArgumentUnits + 5, u'x') << QByteArray(int(maxArgumentUnits), 'x');
    }
    void convertsArgumentsToUtf8()
    {
        QFETCH(std::u16string, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(utf16ToUtf8(input)), expected);
    }

    // The window must be visible at once but fully transparent. Opacity reaches 1 only after the
    // first frame renders, which QTRY waits for.
    void windowStaysInvisibleUntilFirstFrame()
    {
        QQuickWindow window;
        window.resize(200, 100);
        revealAfterFirstFrame(&window);
        QCOMPARE(window.opacity(), 0.0);
        QVERIFY(window.isVisible());
        QTRY_COMPARE(window.opacity(), 1.0);
    }

    void exitsWithOneErrorLineWithoutItsModule()
    {
        // A copy of the program with no data/ beside it cannot build its root.
        QTemporaryDir folder;
        // A fresh temporary folder holds only the copied binary, so nothing else is beside it.
        const QString program = folder.filePath(QStringLiteral("parlo_app"));
        QVERIFY(QFile::copy(parlo::test::binDir() + QStringLiteral("/parlo_app"), program));
        QProcess process;
        process.start(program, {});
        // The run gets up to 20 s, and the exit must be a normal one with code 1, not a crash.
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        // Qt may add its own warnings; ours is one line.
        QByteArrayList ours;
        for (const QByteArray &line : process.readAllStandardError().split('\n'))
            if (line.startsWith("parlo_app:"))
                ours.append(line);
        QCOMPARE(ours.size(), 1);
        QVERIFY(ours.first().startsWith("parlo_app: cannot create the application window: "));
    }
};

// QTEST_MAIN creates a full GUI application, which QQuickWindow needs.
QTEST_MAIN(TestRunner)
#include "test_runner.moc"
