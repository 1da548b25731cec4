// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "platform/host.h"
#include "platform/keychain.h"
#include "platform/secret_protector.h"
#include "platform/storage_error.h"
#include "services/session_store.h"
#include "services/settings_store.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace parlo;
using parlo::test::readFile;
using parlo::test::writeFile;

namespace {

// The sample session has a fixed token, user id 7, a username and 32-byte private and public keys
// filled with constant bytes.
const SessionData sample{QStringLiteral("tok-4f1e9b"), 7, QStringLiteral("用户甲"),
                         KeyPairData{QByteArray(32, '\x11'), QByteArray(32, '\x22')}};

QString preferencesPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("preferences.json"));
}

QString keyPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("secret.key"));
}

QStringList storedKeys(const QString &folder)
{
    // Parsing with exceptions off turns damaged or missing content into a non-object, giving an
    // empty list. Sorting makes the comparison independent of the order of keys in the file.
    const auto values =
        nlohmann::json::parse(readFile(preferencesPath(folder)).toStdString(), nullptr, false);
    QStringList keys;
    if (values.is_object())
        for (const auto &item : values.items())
            keys << QString::fromStdString(item.key());
    keys.sort();
    return keys;
}

QString storedString(const QString &folder, const char *key)
{
    // This parse throws on damaged input, so it is only used where the file is known to be valid.
    const auto values = nlohmann::json::parse(readFile(preferencesPath(folder)).toStdString());
    return QString::fromStdString(values.at(key).get<std::string>());
}

bool ownerOnly(const QString &path)
{
    // This is true only when the owner can read and write and no group or other permission bit is
    // set.
    const auto permissions = QFile::permissions(path);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && !(permissions & others);
}

bool sameSession(const SessionData &a, const SessionData &b)
{
    // Sessions are compared field by field, including both halves of the key pair.
    return a.token == b.token && a.userId == b.userId && a.username == b.username &&
           a.keyPair.privateKey == b.keyPair.privateKey && a.keyPair.publicKey == b.keyPair.publicKey;
}

StorageLocation in(const QTemporaryDir &dir)
{
    // The flag is false and no keychain is given. With this location the tests find the key in
    // secret.key beside the preferences.
    return {dir.path(), false};
}

// A keychain that stays silent for a number of reads (locked, prompting, slow), then answers.
class SlowKeychain final : public Keychain {
public:
    // Each read while silentReads is positive decrements it and returns a default Read, with
    // neither Holds nor Empty set by this code.
    int silentReads = 0;
    std::optional<QByteArray> entry;

    QCoro::Task<Read> read() override
    {
        Read result;
        if (silentReads > 0) {
            --silentReads;
        } else if (entry) {
            result.answer = Answer::Holds;
            result.key = *entry;
        } else {
            result.answer = Answer::Empty;
        }
        co_return result;
    }

    QCoro::Task<bool> write(QByteArray key) override
    {
        entry = key;
        co_return true;
    }
};

} // namespace

class StoresTest : public QObject {
    Q_OBJECT

private slots:
    void loadSession_data();
    void loadSession();
    void saveProtectsSecrets();
    void silentKeychainKeepsTheSession();
    void keychainNeverAnswering();
    void unreadablePreferences();
    void damagedKeyFile_data();
    void damagedKeyFile();
    void keyFileThatCannotBeReplaced();
    void settings();
    void deviceIdentity();
};

void StoresTest::loadSession_data()
{
    QTest::addColumn<QByteArray>("preferences");
    QTest::addColumn<QByteArray>("key"); // the key file beside them, if any
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QStringList>("keysAfter");

    // All the keys of a restored session plus device_id, sorted as storedKeys returns them.
    // settingsOnly is what remains when a bad session is removed.
    const QStringList all = {"device_id", "priv", "pub", "token", "userId", "username"};
    const QStringList settingsOnly = {"device_id"};
    // This builds a plain-text preferences file from the sample. Entries in changes override its
    // values, and a null change removes that key, e.g. {"username", null} drops username.
    const auto readable = [](nlohmann::ordered_json changes = nlohmann::ordered_json::object()) {
        nlohmann::ordered_json values = {{"device_id", "d1"},
                                         {"token", sample.token.toStdString()},
                                         {"userId", sample.userId},
                                         {"username", sample.username.toStdString()},
                                         {"priv", sample.keyPair.privateBase64().toStdString()},
                                         {"pub", sample.keyPair.publicBase64().toStdString()}};
        values.update(changes);
        for (auto it = changes.begin(); it != changes.end(); ++it)
            if (it->is_null())
                values.erase(it.key());
        return QByteArray::fromStdString(values.dump());
    };

    // A session saved in protected form elsewhere, with the key that opens it.
    QTemporaryDir elsewhere;
    // Saving into a separate folder gives a protected preferences file and the key file that opens
    // it.
    test::await(SessionStore(in(elsewhere)).save(sample));
    QByteArray saved = readFile(preferencesPath(elsewhere.path()));
    // A device_id entry is inserted after the opening brace, so each row also shows whether
    // settings survive.
    saved.replace("{", R"({"device_id":"d1",)");
    const QByteArray savedKey = readFile(keyPath(elsewhere.path()));

    QTest::newRow("protected") << saved << savedKey << true << all;
    // A plain-text session is restored and then written back protected, which the restored branch
    // below checks.
    QTest::newRow("readable, saved again protected") << readable() << QByteArray() << true << all;
    // A key that cannot open the secrets removes every session key but keeps device_id.
    QTest::newRow("protected under another key") << saved << QByteArray(32, '\x5a') << false << settingsOnly;
    QTest::newRow("protected, key lost") << saved << QByteArray() << false << settingsOnly;
    // An incomplete session that has only a token is not restored, and its token is left in place.
    QTest::newRow("only token") << QByteArray(R"({"device_id":"d1","token":"t"})") << QByteArray() << false
                                << QStringList{"device_id", "token"};
    // With only username missing, the other session keys stay.
    QTest::newRow("username missing") << readable({{"username", nullptr}}) << QByteArray() << false
                                      << QStringList{"device_id", "priv", "pub", "token", "userId"};
    // A session value that cannot be decoded or has the wrong type causes every session key to be
    // removed.
    QTest::newRow("priv not base64") << readable({{"priv", "%%not base64%%"}}) << QByteArray() << false
                                     << settingsOnly;
    QTest::newRow("pub of the wrong length")
        << readable({{"pub", QByteArray(31, 'p').toBase64().toStdString()}}) << QByteArray() << false
        << settingsOnly;
    QTest::newRow("userId as text") << readable({{"userId", "7"}}) << QByteArray() << false << settingsOnly;
    QTest::newRow("token as a number") << readable({{"token", 5}}) << QByteArray() << false << settingsOnly;
    // A file that does not parse reads back as having no keys at all.
    QTest::newRow("damaged file") << QByteArray(R"({"token":"t",)") << QByteArray() << false << QStringList();
    QTest::newRow("no file") << QByteArray() << QByteArray() << false << QStringList();
}

void StoresTest::loadSession()
{
    QFETCH(QByteArray, preferences);
    QFETCH(QByteArray, key);
    QFETCH(bool, restored);
    QFETCH(QStringList, keysAfter);

    QTemporaryDir dir;
    // An empty value in the table means no file is created.
    if (!preferences.isEmpty())
        writeFile(preferencesPath(dir.path()), preferences);
    if (!key.isEmpty())
        writeFile(keyPath(dir.path()), key);

    const auto session = test::await(SessionStore(in(dir)).load());

    QCOMPARE(session.has_value(), restored);
    if (session)
        QVERIFY(sameSession(*session, sample));
    QCOMPARE(storedKeys(dir.path()), keysAfter);
    if (restored) {
        // After a restore, the token and private key must be stored in protected form, and a fresh
        // store must still open them.
        QVERIFY(SecretProtector::isProtected(storedString(dir.path(), "token")));
        QVERIFY(SecretProtector::isProtected(storedString(dir.path(), "priv")));
        QVERIFY(sameSession(*test::await(SessionStore(in(dir)).load()), sample));
    }
}

void StoresTest::saveProtectsSecrets()
{
    QTemporaryDir dir;
    // The device id is set first so that clear() can be shown to keep settings.
    test::await(SettingsStore(in(dir)).setDeviceId(QStringLiteral("d1")));
    test::await(SessionStore(in(dir)).save(sample));

    const QByteArray file = readFile(preferencesPath(dir.path()));
    // The token and private key must not appear in plain form, while the public key and userId are
    // stored readable.
    QVERIFY(!file.contains(sample.token.toUtf8()));
    QVERIFY(!file.contains(sample.keyPair.privateBase64().toLatin1()));
    QVERIFY(file.contains(sample.keyPair.publicBase64().toLatin1()));
    QVERIFY(file.contains(R"("userId":7)"));
    QVERIFY(ownerOnly(preferencesPath(dir.path())));
    QVERIFY(ownerOnly(keyPath(dir.path())));

    // Another store on the same folder sees the same session.
    QVERIFY(sameSession(*test::await(SessionStore(in(dir)).load()), sample));

    // clear removes only the session keys, and a later load finds nothing.
    test::await(SessionStore(in(dir)).clear());
    QCOMPARE(storedKeys(dir.path()), QStringList{"device_id"});
    QCOMPARE(test::await(SessionStore(in(dir)).load()), std::nullopt);
}

void StoresTest::silentKeychainKeepsTheSession()
{
    QTemporaryDir dir;
    auto keychain = std::make_shared<SlowKeychain>();
    // This location uses a keychain, so an answering keychain receives the key and no key file is
    // written.
    const StorageLocation location{dir.path(), true, keychain};
    test::await(SessionStore(location).save(sample));
    QVERIFY(keychain->entry);
    const QByteArray saved = readFile(preferencesPath(dir.path()));

    // Signed out for this run, with nothing touched and no second key made.
    keychain->silentReads = 1;
    QCOMPARE(test::await(SessionStore(location).load()), std::nullopt);
    keychain->silentReads = 1;
    QCOMPARE(test::awaitError(SessionStore(location).save(sample)).value_or(QString()),
             QStringLiteral("系统钥匙串没有响应，请解锁后重试"));
    QCOMPARE(readFile(preferencesPath(dir.path())), saved);
    QVERIFY(!QFile::exists(keyPath(dir.path())));

    // With silentReads back at 0 the keychain answers, and the untouched session opens again.
    const auto restored = test::await(SessionStore(location).load());
    QVERIFY(restored);
    QVERIFY(sameSession(*restored, sample));
}

// Desktops without a keychain answer nothing from the start: the key goes to the file.
void StoresTest::keychainNeverAnswering()
{
    QTemporaryDir dir;
    auto keychain = std::make_shared<SlowKeychain>();
    // The keychain never answers, so save falls back to the owner-only key file and never writes
    // to the keychain.
    keychain->silentReads = 1000;
    const StorageLocation location{dir.path(), true, keychain};
    test::await(SessionStore(location).save(sample));
    QVERIFY(!keychain->entry);
    QVERIFY(ownerOnly(keyPath(dir.path())));
    const auto restored = test::await(SessionStore(location).load());
    QVERIFY(restored);
    QVERIFY(sameSession(*restored, sample));
}

void StoresTest::unreadablePreferences()
{
    QTemporaryDir dir;
    // A folder named preferences.json makes the file unreadable. load just reports no session,
    // while save and the settings reads and writes report an error.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("preferences.json")));

    QCOMPARE(test::await(SessionStore(in(dir)).load()), std::nullopt);
    QVERIFY(test::awaitError(SessionStore(in(dir)).save(sample)));
    QVERIFY(test::awaitError(SettingsStore(in(dir)).deviceId()));
    QVERIFY(test::awaitError(SettingsStore(in(dir)).setFileDir(QStringLiteral("/x"))));
}

void StoresTest::damagedKeyFile_data()
{
    QTest::addColumn<QByteArray>("content"); // of the file in the key's place
    QTest::addColumn<bool>("folder");        // a folder in the key's place instead
    // A valid key file holds 32 bytes, as checked below; these rows are shorter, empty, longer, or
    // a folder.
    QTest::newRow("truncated") << QByteArray(5, 'k') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("too long") << QByteArray(33, 'k') << false;
    QTest::newRow("empty folder") << QByteArray() << true;
}

// The session sealed under a key that is gone is dropped; signing in again works.
void StoresTest::damagedKeyFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    QTemporaryDir dir;
    test::await(SettingsStore(in(dir)).setDeviceId(QStringLiteral("d1")));
    test::await(SessionStore(in(dir)).save(sample));
    // The good key is removed before the damaged one is put in its place.
    QVERIFY(QFile::remove(keyPath(dir.path())));
    if (folder)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("secret.key")));
    else
        writeFile(keyPath(dir.path()), content);

    // The session that can no longer be opened is removed, leaving device_id. The next save
    // replaces the damaged key, even a folder, with a fresh owner-only 32-byte file.
    QCOMPARE(test::await(SessionStore(in(dir)).load()), std::nullopt);
    QCOMPARE(storedKeys(dir.path()), QStringList{"device_id"});
    test::await(SessionStore(in(dir)).save(sample));
    const auto restored = test::await(SessionStore(in(dir)).load());
    QVERIFY(restored);
    QVERIFY(sameSession(*restored, sample));
    QCOMPARE(readFile(keyPath(dir.path())).size(), 32);
    QVERIFY(ownerOnly(keyPath(dir.path())));
}

void StoresTest::keyFileThatCannotBeReplaced()
{
    QTemporaryDir dir;
    // A non-empty folder at the key's path cannot be replaced. save fails with an error naming the
    // native path and keeps the folder's contents.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("secret.key/notes")));
    const auto error = test::awaitError(SessionStore(in(dir)).save(sample));
    QVERIFY(error);
    QVERIFY2(error->contains(QDir::toNativeSeparators(keyPath(dir.path()))), qPrintable(*error));
    QVERIFY(QDir(keyPath(dir.path())).exists(QStringLiteral("notes"))); // nothing of the user's is removed
    QCOMPARE(test::await(SessionStore(in(dir)).load()), std::nullopt);
}

void StoresTest::settings()
{
    QTemporaryDir dir;
    SettingsStore store(in(dir));

    test::await(store.setDeviceName(QStringLiteral("我的电脑")));
    // The trailing space in the directory name must survive the round trip.
    test::await(store.setFileDir(QStringLiteral("/home/u/文件 ")));
    test::await(store.setImageDir(QStringLiteral("/home/u/pics")));
    QCOMPARE(test::await(store.deviceName()), QStringLiteral("我的电脑"));
    QCOMPARE(test::await(store.fileDir()), QStringLiteral("/home/u/文件 "));
    QCOMPARE(test::await(SettingsStore(in(dir)).imageDir()), QStringLiteral("/home/u/pics"));

    // A null QString and std::nullopt both clear a directory and remove its key, leaving only
    // device_name.
    test::await(store.setFileDir(QString()));
    test::await(store.setImageDir(std::nullopt));
    QCOMPARE(test::await(store.fileDir()), std::nullopt);
    QCOMPARE(test::await(store.imageDir()), std::nullopt);
    QCOMPARE(storedKeys(dir.path()), QStringList{"device_name"});

    // Values written by someone else: empty counts as absent; one of the wrong type is reset
    // to its default, and the others stay.
    writeFile(preferencesPath(dir.path()),
              R"({"device_id":"","device_name":3,"message_notifications":"yes","file_dir":"/f"})");
    QCOMPARE(test::await(store.deviceId()), std::nullopt);
    QCOMPARE(test::await(store.deviceName()), std::nullopt);
    QCOMPARE(test::await(store.messageNotifications()), true);
    QCOMPARE(test::await(store.fileDir()), QStringLiteral("/f"));
    QCOMPARE(storedKeys(dir.path()), (QStringList{"device_id", "file_dir"}));

    // A damaged file reads as empty and is replaced by the next write.
    writeFile(preferencesPath(dir.path()), "\x01garbage");
    QCOMPARE(test::await(store.deviceId()), std::nullopt);
    test::await(store.setDeviceId(QStringLiteral("d2")));
    QCOMPARE(test::await(store.deviceId()), QStringLiteral("d2"));
}

void StoresTest::deviceIdentity()
{
    // Each generated id is 32 lowercase hex characters, and two calls must differ.
    const QString first = SettingsStore::_generateDeviceId();
    const QString second = SettingsStore::_generateDeviceId();
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    QVERIFY(hex.match(first).hasMatch());
    QVERIFY(hex.match(second).hasMatch());
    QVERIFY(first != second);

    const QString label = platform::platformLabel();
    // The host name follows the platform label after " · ". "localhost" in any case, or an empty
    // name, gives the label alone.
    QCOMPARE(SettingsStore::defaultDeviceName(QStringLiteral("study-pc")),
             label + QStringLiteral(" · study-pc"));
    QCOMPARE(SettingsStore::defaultDeviceName(QStringLiteral("LOCALHOST")), label);
    QCOMPARE(SettingsStore::defaultDeviceName(QStringLiteral("LocalHost")), label);
    QCOMPARE(SettingsStore::defaultDeviceName(QString()), label);
    // Called without a name, the result still starts with the label.
    QVERIFY(SettingsStore::defaultDeviceName().startsWith(label));
}

QTEST_GUILESS_MAIN(StoresTest)
#include "tst_stores.moc"
