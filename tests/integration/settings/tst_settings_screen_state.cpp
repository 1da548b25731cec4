// SPDX-License-Identifier: GPL-3.0-or-later
// The settings page's state against the real server: the value lines, the
// device name and save folders it stores through AppState, and deleting the account.

#include "coro_test.h"
#include "screens/settings/settings_screen_state.h"
#include "server_process.h"
#include "services/account_folder.h"
#include "services/key_pins.h"
#include "signed_in_client.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace parlo;
using namespace parlo::test;

// Ann is registered once and shared. Ben is signed in anew by each case that uses him.
// deletionSignsOut deletes Ben, so it comes last among the cases that need his account.
class SettingsScreenStateTest : public QObject {
    Q_OBJECT

    ServerProcess _server{{QStringLiteral("i-ann"), QStringLiteral("i-ben"), QStringLiteral("i-cleo")}};
    std::unique_ptr<SignedInClient> _ann;

    // Counts account-deletion requests in the server log. A mismatched name must leave the count
    // unchanged.
    int _deletions() const { return int(_server.log().count("DELETE /api/auth/me")); }

private slots:
    void initTestCase()
    {
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        _ann = std::make_unique<SignedInClient>(_server.baseUrl());
        _ann->registerAccount(QStringLiteral("ann"), QStringLiteral("i-ann"));
        // The temporary client that registers Ben is destroyed at once. Later cases log in as Ben
        // with their own clients.
        SignedInClient(_server.baseUrl()).registerAccount(QStringLiteral("ben"), QStringLiteral("i-ben"));
    }

    void deviceName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "" for none
        QTest::addColumn<QString>("line");
        QTest::newRow("trimmed by the state") << "  Studio PC  "
                                              << "Studio PC"
                                              << "Studio PC";
        QTest::newRow("Chinese") << "书房电脑"
                                 << "书房电脑"
                                 << "书房电脑";
        // A blank name is stored as none, and the line then shows a placeholder instead of an
        // empty string.
        QTest::newRow("blank is none") << "   "
                                       << ""
                                       << "未设置";
        QTest::newRow("empty is none") << ""
                                       << ""
                                       << "未设置";
    }
    void deviceName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, line);
        SettingsScreenState settings;
        settings.setAppState(&_ann->state);
        QSignalSpy changed(&settings, &SettingsScreenState::changed);
        // The name is stored through AppState asynchronously. The changed signal marks that the
        // store has finished.
        settings.setDeviceName(typed);
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(_ann->state.deviceName().value_or(QString()), stored);
        QCOMPARE(settings.deviceName(), stored);
        QCOMPARE(settings.deviceNameLine(), line);
    }

    void folders_data()
    {
        QTest::addColumn<SettingsScreenState::Folder>("folder");
        QTest::newRow("files") << SettingsScreenState::Files;
        QTest::newRow("images") << SettingsScreenState::Images;
    }
    void folders()
    {
        QFETCH(SettingsScreenState::Folder, folder);
        SettingsScreenState settings;
        settings.setAppState(&_ann->state);
        // The two lambdas choose which line belongs to the row's folder and which to the other, so
        // one body covers both rows.
        const auto line = [&] {
            return folder == SettingsScreenState::Files ? settings.fileDirLine() : settings.imageDirLine();
        };
        const auto other = [&] {
            return folder == SettingsScreenState::Files ? settings.imageDirLine() : settings.fileDirLine();
        };
        QCOMPARE(line(), QStringLiteral("系统下载目录"));

        QTemporaryDir chosen;
        settings.chooseFolder(folder, QUrl::fromLocalFile(chosen.path()));
        // QTRY because choosing a folder stores it asynchronously.
        QTRY_COMPARE(line(), chosen.path());
        QCOMPARE(other(), QStringLiteral("系统下载目录"));

        // A cancelled picker hands back nothing, which changes nothing.
        settings.chooseFolder(folder, QUrl());
        // Lets any queued work run, so a change from the empty URL would show up before the check.
        QTest::qWait(0);
        QCOMPARE(line(), chosen.path());

        settings.resetFolder(folder);
        QTRY_COMPARE(line(), QStringLiteral("系统下载目录"));
        // Both folders are unset after the reset. This holds for either row because the other
        // folder was never set.
        QVERIFY(!_ann->state.fileDir() && !_ann->state.imageDir());
    }

    void messageNotificationsSwitch()
    {
        SettingsScreenState settings;
        settings.setAppState(&_ann->state);
        QVERIFY(settings.messageNotifications());
        settings.setMessageNotifications(false);
        QTRY_VERIFY(!settings.messageNotifications());

        // Kept for the next run of this installation.
        AppState again(
            StorageLocation{_ann->preferencesFolder(), false},
            AppStateOptions{.serverBaseUrl = _server.baseUrl(), .lan = std::nullopt, .realtime = false});
        // A second AppState over the same preferences folder shows the default (on) until
        // loadSettings reads the stored off.
        QVERIFY(again.messageNotifications());
        await(again.loadSettings());
        QVERIFY(!again.messageNotifications());

        // Turned back on, so Ann's state is left at the default for the cases after this one.
        settings.setMessageNotifications(true);
        QTRY_VERIFY(_ann->state.messageNotifications());
    }

    void wrongNameDeletesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        // Confirmation is exact in letter case: "Ben" does not match "ben".
        QTest::newRow("other letter case") << "Ben";
        QTest::newRow("other name") << "bob";
        QTest::newRow("empty") << "";
    }
    void wrongNameDeletesNothing()
    {
        QFETCH(QString, typed);
        SignedInClient ben(_server.baseUrl());
        ben.login(QStringLiteral("ben"));
        SettingsScreenState settings;
        settings.setAppState(&ben.state);
        QSignalSpy deleted(&settings, &SettingsScreenState::accountDeleted);
        const int before = _deletions();
        settings.deleteAccount(typed);
        // A mismatch never starts a deletion: deleting stays off and no DELETE is sent.
        QVERIFY(!settings.deleting());
        QTest::qWait(0);
        QCOMPARE(_deletions(), before);
        QVERIFY(ben.state.signedIn());
        QVERIFY(deleted.isEmpty());
    }

    void failedDeletionKeepsTheSession()
    {
        SignedInClient ben(_server.baseUrl());
        ben.login(QStringLiteral("ben"));
        SettingsScreenState settings;
        settings.setAppState(&ben.state);
        QSignalSpy deleted(&settings, &SettingsScreenState::accountDeleted);
        QSignalSpy toasts(&settings, &SettingsScreenState::toast);
        // With the server stopped, the deletion request fails.
        _server.stop();
        settings.deleteAccount(QStringLiteral("ben"));
        QVERIFY(settings.deleting());
        QTRY_COMPARE(toasts.size(), 1);
        // Only checks that some non-empty message was shown, not its text.
        QVERIFY(!toasts.first().first().toString().isEmpty());
        QVERIFY(!settings.deleting());
        QVERIFY(ben.state.signedIn());
        QVERIFY(deleted.isEmpty());
        // Restarted so the later cases can reach the server.
        QVERIFY2(_server.restart(), qPrintable(_server.error()));
    }

    void deletionSignsOut()
    {
        SignedInClient ben(_server.baseUrl());
        ben.login(QStringLiteral("ben"));
        SettingsScreenState settings;
        settings.setAppState(&ben.state);
        QCOMPARE(settings.username(), QStringLiteral("ben"));
        // What ben keeps on this computer (ann's key pinned), beside another account's pins.
        await(_ann->messaging().addFriend(QStringLiteral("ben")));
        await(ben.state.refresh());
        const StorageLocation here{ben.preferencesFolder(), false};
        QVERIFY(KeyPins(here, ben.id()).pin(_ann->id()));
        // Ann's pin of Ben is written into the same storage folder, to show that deletion removes
        // only Ben's data.
        KeyPins(here, _ann->id()).setPin(ben.id(), KeyPin{ben.publicKey(), false, {}});
        QSignalSpy deleted(&settings, &SettingsScreenState::accountDeleted);
        // Surrounding spaces are ignored.
        settings.deleteAccount(QStringLiteral("  ben \t"));
        QTRY_COMPARE(deleted.size(), 1);
        QVERIFY(!ben.state.signedIn());
        QCOMPARE(settings.username(), QString());
        // Ben's account folder is gone, while Ann's pin of Ben survives.
        QVERIFY(!QFileInfo::exists(accountFolder(here, ben.id())));
        QVERIFY(KeyPins(here, _ann->id()).pin(ben.id()));
        // The account is gone from the server.
        SignedInClient again(_server.baseUrl());
        // Logging in as the deleted Ben throws.
        QVERIFY_THROWS_EXCEPTION(std::exception, again.login(QStringLiteral("ben")));
    }
};

QTEST_GUILESS_MAIN(SettingsScreenStateTest)
#include "tst_settings_screen_state.moc"
