// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_arguments.h"
#include "test_paths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;

// Lets std::optional<QString> serve as a data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

// parlo_app started as a user starts it, offscreen, with a home of the test's own.
class AppProcess {
public:
    explicit AppProcess(const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME, config and runtime folders all point into the temporary home, so anything the app
        // writes per user stays there.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        // Without the session bus address, the app cannot find the user's session bus through that
        // variable.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(env);
        process.start(parlo::test::binDir() + QStringLiteral("/parlo_app"), arguments);
    }
    // Killing and waiting makes sure the process has ended before its temporary home is removed.
    ~AppProcess()
    {
        process.kill();
        process.waitForFinished();
    }

    QTemporaryDir home;
    QProcess process;
};

class TestAppArguments : public QObject {
    Q_OBJECT

private slots:
    void readsTheProfileFolder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("profile");
        QTest::addColumn<bool>("error");
        const auto none = std::optional<QString>();
        const auto folder = std::optional<QString>(QStringLiteral("/tmp/p"));
        // Only "--profile" and "--profile=" count; toolkit options around them are ignored, and
        // the last occurrence wins.
        QTest::newRow("nothing") << QStringList() << none << false;
        QTest::newRow("separate value") << QStringList{"--profile", "/tmp/p"} << folder << false;
        QTest::newRow("inline value") << QStringList{"--profile=/tmp/p"} << folder << false;
        QTest::newRow("among the toolkit's options")
            << QStringList{"-platform", "offscreen", "--profile", "/tmp/p", "-reverse"} << folder << false;
        QTest::newRow("the last one counts")
            << QStringList{"--profile", "/a", "--profile", "/tmp/p"} << folder << false;
        QTest::newRow("chinese folder") << QStringList{"--profile", "/tmp/资料"}
                                        << std::optional<QString>(QStringLiteral("/tmp/资料")) << false;
        // A missing or empty value sets an error and leaves the profile empty.
        QTest::newRow("no value") << QStringList{"--profile"} << none << true;
        QTest::newRow("empty inline value") << QStringList{"--profile="} << none << true;
        QTest::newRow("empty value") << QStringList{"--profile", ""} << none << true;
        // Near-miss names are not the option: no profile and no error.
        QTest::newRow("other options only") << QStringList{"--profiles", "x", "-profile"} << none << false;
    }
    void readsTheProfileFolder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, profile);
        QFETCH(bool, error);
        const AppArguments parsed = parseAppArguments(arguments);
        QCOMPARE(parsed.profile, profile);
        // Any non-empty error text counts as an error.
        QCOMPARE(!parsed.error.isEmpty(), error);
    }

    void keepsTheInstallationInTheProfileFolder()
    {
        QTemporaryDir scratch;
        // "new/profile" does not exist yet, so the app must create the folder itself.
        const QString profile = scratch.filePath(QStringLiteral("new/profile"));
        AppProcess app({QStringLiteral("--profile"), profile});
        // The first run stores a device id there once its first frame is drawn.
        const auto stored = [&profile] {
            QFile preferences(profile + QStringLiteral("/preferences.json"));
            return preferences.open(QIODevice::ReadOnly) && preferences.readAll().contains("\"device_id\"");
        };
        QTRY_VERIFY_WITH_TIMEOUT(stored(), 60000);
        // Still running shows the profile did not make the app exit.
        QCOMPARE(app.process.state(), QProcess::Running);
        // Nothing went to the per-user store.
        QVERIFY(!QFile::exists(app.home.filePath(QStringLiteral("config/Parlo/Parlo/preferences.json"))));
    }

    void refusesAProfileWithoutFolder()
    {
        AppProcess app({QStringLiteral("--profile")});
        // A "--profile" with no value must end the app by itself, with exit code 2 and the message
        // on standard error.
        QVERIFY(app.process.waitForFinished(60000));
        QCOMPARE(app.process.exitCode(), 2);
        QVERIFY(app.process.readAllStandardError().contains("parlo_app: --profile needs a folder"));
    }
};

QTEST_MAIN(TestAppArguments)
#include "tst_app_arguments.moc"
