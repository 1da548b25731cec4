// SPDX-License-Identifier: GPL-3.0-or-later
// parlo-cli end to end: two users, each in a profile of their own, chat and send files
// through a real parlo-server (and once straight over loopback), as a script would.

#include "scratch_volume.h"
#include "server_key_swap.h"
#include "server_process.h"
#include "test_files.h"
#include "test_paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/resource.h>

using namespace parlo::test;
using nlohmann::json;

namespace {

// Drives the parlo-cli binary end to end against one ServerProcess that is started once and shared
// by every slot, running each command as a child process with HOME and XDG_CONFIG_HOME pointed
// into a single temporary folder. Short commands go through _run, which feeds standard input,
// waits up to 60 s and parses each stdout line as JSON into an Outcome; _single and _records
// narrow that to one record or a list. Long-running listen commands are started with _start,
// polled with _awaitRecord and ended with _stop. Slots run in declaration order and depend on the
// accounts, friendships, messages and sessions that earlier slots leave behind. The password ends
// in a newline, as a typed line would.
const QByteArray password = "correct horse battery\n";

// Result of one finished command; a status of -1 means the program did not exit normally, either
// because it timed out or because it crashed.
struct Outcome {
    int status = -1;
    QList<json> records; // one per line of standard output
    QString error;       // standard error without its line end
};

// Splits output on '\n' and skips empty pieces, such as the one after a final newline. Parsing
// with exceptions disabled turns a malformed line into a discarded value instead of throwing, so
// the record count still matches the count of non-empty lines.
QList<json> parseLines(const QByteArray &out)
{
    QList<json> records;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.isEmpty())
            records << json::parse(line.toStdString(), nullptr, false);
    }
    return records;
}

// A member as QCOMPARE shows it: a string as it is, anything else as JSON text.
QString shown(const json &value)
{
    // Worked examples: the integer 7 gives "7", false gives "false", null gives "null", and the
    // string "bob" gives bob without quotes. This is why tests compare booleans and nulls against
    // text.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// Binding to port 0 makes the system pick a free UDP port, which is read back. The probe socket is
// closed on return, so both programs can then use that port on the loopback broadcast address.
QString loopbackBroadcast()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return QStringLiteral("127.255.255.255:%1").arg(probe.localPort());
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

    QTemporaryDir _home; // download folder and the profiles
    // Created in initTestCase with three invite codes. alice and bob use the first two, and carol
    // uses the third in sendsOnlyToThePinnedKey.
    std::unique_ptr<ServerProcess> _server;
    QString _alice, _bob; // profile folders
    // Filled in by registration. Tests compare them as decimal text, through QString::number,
    // against shown() values.
    qint64 _aliceId = 0, _bobId = 0;

    // Each invocation gets the shared server URL, its own profile folder and --json before the
    // command's own arguments, so output arrives as one JSON record per line.
    QStringList _command(const QString &profile, const QStringList &arguments) const
    {
        return QStringList{"--server", _server->baseUrl().toString(), "--profile", profile, "--json"} +
               arguments;
    }

    // Only HOME and XDG_CONFIG_HOME are overridden. As a result, the default download folder
    // resolves under _home, as in Downloads/report.txt in sendAndSaveFiles, and no real user
    // settings are read or written.
    void _prepare(QProcess &process) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", _home.path());
        environment.insert("XDG_CONFIG_HOME", _home.filePath(".config"));
        process.setProcessEnvironment(environment);
    }

    // Writes the input before closing the write channel. A program reading a password line
    // therefore sees end of input right after it; with empty input it sees end of input at once.
    Outcome _run(const QString &profile, const QStringList &arguments, const QByteArray &input = {}) const
    {
        QProcess process;
        _prepare(process);
        process.start(binDir() + "/parlo-cli", _command(profile, arguments));
        process.write(input);
        process.closeWriteChannel();
        Outcome outcome;
        // On timeout the process is killed and reaped. The caller then gets status -1, no records
        // and the error "timed out".
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            outcome.error = "timed out";
            return outcome;
        }
        // A crash yields -1 rather than whatever exitCode reports, so a crashed command can never
        // look like a successful one.
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.records = parseLines(process.readAllStandardOutput());
        outcome.error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return outcome;
    }

    // The one record a successful command printed.
    json _single(const QString &profile, const QStringList &arguments, const QByteArray &input = {}) const
    {
        // On a non-zero status or any record count other than one, the arguments and stderr are
        // logged and null is returned. Indexing that null result yields null members, so shown()
        // gives "null" and the caller's comparison fails visibly instead of crashing.
        const Outcome outcome = _run(profile, arguments, input);
        if (outcome.status != 0 || outcome.records.size() != 1) {
            qWarning() << arguments << "exit" << outcome.status << outcome.error;
            return nullptr;
        }
        return outcome.records.first();
    }

    // Returns the parsed records even when the command failed, after logging it. Callers judge the
    // result by size or content.
    QList<json> _records(const QString &profile, const QStringList &arguments) const
    {
        const Outcome outcome = _run(profile, arguments);
        if (outcome.status != 0)
            qWarning() << arguments << "exit" << outcome.status << outcome.error;
        return outcome.records;
    }

    // A long-running command whose lines arrive while the test goes on.
    std::unique_ptr<QProcess> _start(const QString &profile, const QStringList &arguments) const
    {
        // Nothing is written to standard input. The caller owns the process and reads its lines
        // incrementally through _awaitRecord.
        auto process = std::make_unique<QProcess>();
        _prepare(*process);
        process->start(binDir() + "/parlo-cli", _command(profile, arguments));
        return process;
    }

    // Loops until a 30 s deadline. Each pass first rescans everything already collected in seen,
    // stops if the process has exited, and otherwise waits up to 200 ms for more complete lines.
    // Because seen is kept between calls, a record read while waiting for an earlier predicate can
    // still match a later one. The result is null on timeout or exit, so callers check
    // is_object().
    static json _awaitRecord(QProcess &process, QList<json> &seen,
                             const std::function<bool(const json &)> &wanted)
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            for (const json &record : seen) {
                if (wanted(record))
                    return record;
            }
            if (process.state() == QProcess::NotRunning)
                break;
            // canReadLine is checked first because lines may already be buffered from an earlier
            // read. waitForReadyRead only reports newly arriving data and would block on them.
            if (process.canReadLine() || process.waitForReadyRead(200)) {
                while (process.canReadLine())
                    seen << json::parse(process.readLine().trimmed().toStdString(), nullptr, false);
            }
        }
        return nullptr;
    }

    // Sends SIGTERM and allows 15 s before killing. Tests expect 0, meaning the listener handled
    // the signal and exited normally; a kill makes the result -1.
    static int _stop(QProcess &process)
    {
        process.terminate(); // SIGTERM, as a service manager would
        if (!process.waitForFinished(15000))
            process.kill();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The peer may be a user name or a numeric id, as accepted by the history command.
    QList<json> _history(const QString &profile, const QString &peer) const
    {
        return _records(profile, {"history", peer});
    }

private slots:
    // Registers alice and bob once for the whole test case. Every later slot relies on these two
    // profiles and their ids.
    void initTestCase()
    {
        _server = std::make_unique<ServerProcess>(QStringList{"INVITE-A", "INVITE-B", "INVITE-C"});
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = _home.filePath("profiles/alice"); // made by the program
        _bob = _home.filePath("profiles/bob");

        // The password reaches the program on standard input, not as an argument.
        json alice = _single(_alice, {"register", "alice", "INVITE-A"}, password);
        QCOMPARE(shown(alice["username"]), "alice");
        QVERIFY(alice["userId"].is_number_integer());
        _aliceId = alice["userId"];
        // A password line may end in CRLF; the user name is taken trimmed, as the app does.
        QByteArray crlf = password;
        // Inserts '\r' before the final '\n', giving "correct horse battery\r\n".
        // removeFriendThenLogout later signs in with the plain line, so this registration must
        // have stored the password without the CR.
        crlf.insert(crlf.size() - 1, '\r');
        // The padded name "  bob " is expected back as "bob".
        json bob = _single(_bob, {"register", "  bob ", "INVITE-B"}, crlf);
        QCOMPARE(shown(bob["username"]), "bob");
        _bobId = bob["userId"];
        // The profile folder did not exist before registration and was created by the program.
        QVERIFY(QDir(_alice).exists());
    }

    void whoamiAndSignIn()
    {
        // The device id is 32 characters long, and each profile folder has its own id.
        json me = _single(_alice, {"whoami"});
        QCOMPARE(shown(me["userId"]), QString::number(_aliceId));
        QCOMPARE(shown(me["username"]), "alice");
        QCOMPARE(shown(me["deviceId"]).size(), 32);
        QVERIFY(me["publicKey"].is_string());
        json other = _single(_bob, {"whoami"});
        QVERIFY(other["deviceId"] != me["deviceId"]); // two profiles, two installations

        // A profile path not used before stands for a new installation. It starts signed out,
        // fails with status 1 on a wrong or empty password without printing records, signs in as
        // alice with the right one, and is signed out again after logout.
        const QString fresh = _home.filePath("profiles/laptop");
        const Outcome signedOut = _run(fresh, {"whoami"});
        QCOMPARE(signedOut.status, 1);
        QCOMPARE(signedOut.error, "未登录");
        const Outcome wrong = _run(fresh, {"login", "alice"}, "not the password\n");
        QCOMPARE(wrong.status, 1);
        QCOMPARE(wrong.error, "用户名或密码错误");
        QVERIFY(wrong.records.isEmpty());
        const Outcome empty = _run(fresh, {"login", "alice"}, "\n");
        QCOMPARE(empty.error, "请输入用户名和密码");
        QCOMPARE(shown(_single(fresh, {"login", "alice"}, password)["userId"]), QString::number(_aliceId));
        QCOMPARE(shown(_single(fresh, {"whoami"})["username"]), "alice");
        QCOMPARE(_run(fresh, {"logout"}).status, 0);
        QCOMPARE(_run(fresh, {"whoami"}).error, "未登录");
    }

    // In a network namespace without any route the server cannot be reached at all: the
    // user is told that, not that the network failed somehow. Nothing leaves the namespace.
    // One setting of the wrong type in a profile with a session: every command still runs,
    // the setting is back to its default and the session stays.
    void damagedSettingKeepsTheSession_data()
    {
        // Each row replaces one key in preferences.json with valid JSON of a non-string type.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("damaged");
        QTest::newRow("file folder a number") << "file_dir" << QByteArray("42");
        QTest::newRow("image folder a list") << "image_dir" << QByteArray(R"(["/tmp"])");
        QTest::newRow("device id a number") << "device_id" << QByteArray("5");
        QTest::newRow("device name an object") << "device_name" << QByteArray("{}");
        QTest::newRow("notifications a text") << "message_notifications" << QByteArray(R"("yes")");
    }

    void damagedSettingKeepsTheSession()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, damaged);
        // The session is checked on a copy holding only preferences.json and secret.key. Alice's
        // real profile stays untouched for the slots that follow.
        const json before = _single(_alice, {"whoami"});
        QTemporaryDir copy;
        for (const QString name : {"preferences.json", "secret.key"})
            QVERIFY(QFile::copy(QDir(_alice).filePath(name), copy.filePath(name)));
        json preferences = json::parse(readFile(copy.filePath("preferences.json")).toStdString());
        // Only the named key changes; the rest of the preferences, including the session, stay as
        // saved.
        preferences[key.toStdString()] = json::parse(damaged.toStdString());
        QFile::remove(copy.filePath("preferences.json"));
        writeFile(copy.filePath("preferences.json"), QByteArray::fromStdString(preferences.dump()));

        const json after = _single(copy.path(), {"whoami"});
        QCOMPARE(shown(after["userId"]), QString::number(_aliceId));
        // A damaged device id is replaced by a fresh 32-character one. Every other damaged key
        // must leave the device id unchanged.
        if (key == "device_id") {
            QCOMPARE(shown(after["deviceId"]).size(), 32);
            QVERIFY(after["deviceId"] != before["deviceId"]);
        } else {
            QCOMPARE(shown(after["deviceId"]), shown(before["deviceId"]));
        }
        preferences = json::parse(readFile(copy.filePath("preferences.json")).toStdString());
        // After one run, the program has rewritten the file, with the key either dropped or stored
        // as a string again.
        QVERIFY(!preferences.contains(key.toStdString()) || preferences[key.toStdString()].is_string());
        // A network command still succeeds, which shows the session survived the damaged setting.
        QCOMPARE(_run(copy.path(), {"friends"}).status, 0);
    }

    void unreachableNetworkSaysSo()
    {
        // A trial `unshare -n true` finds out whether namespaces may be created here before the
        // real run depends on it.
        if (QProcess::execute("unshare", {"-n", "true"}) != 0)
            QSKIP("this machine does not let the test make a network namespace");
        QProcess process;
        _prepare(process);
        // Only parlo-cli runs inside the new namespace, so the connection fails for lack of any
        // route rather than because nothing listens at that address.
        process.start("unshare", {"-n", binDir() + "/parlo-cli", "--server", "http://192.0.2.1:8080",
                                  "--profile", _home.filePath("profiles/offline"), "login", "alice"});
        process.write(password);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        // Exit code 1 is a runtime failure, as opposed to 2 for usage errors.
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(),
                 "无法连接服务器，请检查网络或服务器地址");
    }

    // The core's error texts follow the system's language; the client's own words stay English.
    void coreErrorsSpeakTheSystemLanguage_data()
    {
        // LANGUAGE selects the message catalogue. A language without a translation, German here,
        // falls back to the English text.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Chinese") << "zh_CN"
                                 << "无法连接服务器，请检查网络或服务器地址";
        QTest::newRow("English")
            << "en_GB"
            << "Cannot reach the server. Please check your network or the server address.";
        QTest::newRow("German, without a translation")
            << "de_DE"
            << "Cannot reach the server. Please check your network or the server address.";
    }
    void coreErrorsSpeakTheSystemLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QProcess process;
        _prepare(process);
        QProcessEnvironment environment = process.processEnvironment();
        // Set after _prepare, so it adds to the redirected HOME and config folder rather than
        // replacing them.
        environment.insert("LANGUAGE", language);
        process.setProcessEnvironment(environment);
        // Nothing listens on the discard port.
        process.start(binDir() + "/parlo-cli", {"--server", "http://127.0.0.1:9", "--profile",
                                                _home.filePath("profiles/nowhere"), "login", "alice"});
        process.write(password);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(), expected);
    }

    void usageErrors_data()
    {
        // Each row is malformed on the command line itself, so it is rejected before any server
        // request.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"chat"};
        QTest::newRow("missing argument") << QStringList{"send", "bob"};
        QTest::newRow("extra argument") << QStringList{"friends", "bob"};
        QTest::newRow("unknown option") << QStringList{"send", "bob", "hi", "--loud"};
        QTest::newRow("me without a device") << QStringList{"history", "me"};
        QTest::newRow("device with a friend") << QStringList{"history", "bob", "--device", "abc"};
        QTest::newRow("bad limit") << QStringList{"history", "bob", "--limit", "0"};
        QTest::newRow("bad before") << QStringList{"history", "bob", "--before", "x"};
        QTest::newRow("bad message id") << QStringList{"recall", "x1"};
        QTest::newRow("empty text") << QStringList{"send", "bob", "   "};
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const Outcome outcome = _run(_alice, arguments);
        // Usage errors exit with 2, print no records and point to --help on standard error.
        QCOMPARE(outcome.status, 2);
        QVERIFY(outcome.records.isEmpty());
        QVERIFY(outcome.error.contains("--help"));
    }

    void helpDescribesEveryCommand()
    {
        // Help works even with the server and profile options present.
        const Outcome all = _run(_alice, {"--help"});
        QCOMPARE(all.status, 0);
        QProcess process;
        // Run without --server or --profile, showing that help needs neither option.
        process.start(binDir() + "/parlo-cli", {"--help"});
        QVERIFY(process.waitForFinished());
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        // Each command must start a line indented by two spaces. For example, "send PEER TEXT"
        // must appear as "\n  send PEER TEXT" and not just somewhere in the text.
        for (const char *command :
             {"register", "login", "send PEER TEXT", "logout", "whoami", "friends", "add-friend",
              "remove-friend", "conversations", "history", "send-file", "save", "recall", "burn", "devices",
              "invite-codes", "device-name", "listen"})
            QVERIFY2(text.contains(QStringLiteral("\n  %1").arg(command)), command);
        // The same QProcess is reused after the first run finished. Subcommand help must document
        // the --lan option with its SECONDS argument.
        process.start(binDir() + "/parlo-cli", {"send-file", "--help"});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("--lan SECONDS"));
    }

    void friendsAndTexts()
    {
        // Adding an unknown user fails with status 1. "ALICE" is refused as alice herself, so user
        // names are matched without regard to case.
        const Outcome unknownUser = _run(_alice, {"add-friend", "nobody"});
        QCOMPARE(unknownUser.status, 1);
        QCOMPARE(unknownUser.error, "用户不存在");
        QCOMPARE(_run(_alice, {"add-friend", "ALICE"}).error, "不能添加自己为好友");
        // The padded name " bob " resolves to bob and returns his id.
        json added = _single(_alice, {"add-friend", " bob "});
        QCOMPARE(shown(added["id"]), QString::number(_bobId));
        QCOMPARE(shown(added["username"]), "bob");

        const Outcome unknownFriend = _run(_alice, {"send", "nobody", "hi"});
        QCOMPARE(unknownFriend.status, 1);
        QCOMPARE(unknownFriend.error, "找不到好友“nobody”");

        // Surrounding spaces are trimmed from message text, and a message is not marked for
        // burning unless --burn is given.
        json sent = _single(_alice, {"send", "bob", "  你好, bob  "});
        QCOMPARE(shown(sent["text"]), "你好, bob");
        QCOMPARE(shown(sent["senderId"]), QString::number(_aliceId));
        QCOMPARE(shown(sent["receiverId"]), QString::number(_bobId));
        QCOMPARE(shown(sent["burnAfter"]), "false");
        // A peer can also be named by numeric id, here alice's.
        json reply = _single(_bob, {"send", QString::number(_aliceId), "hi alice", "--burn"});
        QCOMPARE(shown(reply["burnAfter"]), "true");

        // Both sides see the same two messages, oldest first. A text message has null metadata.
        // This count holds because no earlier slot sent messages between them.
        for (const QString &profile : {_alice, _bob}) {
            QList<json> history = _history(profile, profile == _alice ? "bob" : "alice");
            QCOMPARE(history.size(), 2);
            QCOMPARE(shown(history[0]["id"]), shown(sent["id"])); // oldest first
            QCOMPARE(shown(history[0]["text"]), "你好, bob");
            QCOMPARE(shown(history[1]["text"]), "hi alice");
            QCOMPARE(shown(history[1]["burnAfter"]), "true");
            QCOMPARE(shown(history[1]["metadata"]), "null");
        }
        // --limit 1 caps the output at one record.
        QCOMPARE(_records(_bob, {"history", "alice", "--limit", "1"}).size(), 1);
        // Further back: what came before a message.
        const QList<json> before = _records(_bob, {"history", "alice", "--before", shown(reply["id"])});
        QCOMPARE(before.size(), 1);
        QCOMPARE(shown(before[0]["id"]), shown(sent["id"]));
        // Nothing precedes the first message, so paging back from it gives an empty list.
        QVERIFY(_records(_bob, {"history", "alice", "--before", shown(sent["id"])}).isEmpty());

        QList<json> friends = _records(_bob, {"friends"});
        QCOMPARE(friends.size(), 1);
        QCOMPARE(shown(friends[0]["username"]), "alice");
        // Bob has exactly one conversation, with alice, and it is summarised by its last message's
        // type.
        QList<json> conversations = _records(_bob, {"conversations"});
        QCOMPARE(conversations.size(), 1);
        QCOMPARE(shown(conversations[0]["peerId"]), QString::number(_aliceId));
        QCOMPARE(shown(conversations[0]["displayName"]), "alice");
        QCOMPARE(shown(conversations[0]["lastMessageType"]), "text");
    }

    void listenSeesTheOthersMessage()
    {
        // --for 60 bounds the listener's run time. _stop normally ends it much earlier.
        auto listener = _start(_bob, {"listen", "--for", "60"});
        QList<json> seen;
        // The server greets each connection with the presence of the user's friends.
        QVERIFY(_awaitRecord(*listener, seen, [](const json &r) {
                    return r.value("event", "") == "presence_batch";
                }).is_object());
        // Sent from a separate process while the listener keeps running.
        json sent = _single(_alice, {"send", "bob", "are you there?"});
        json event =
            _awaitRecord(*listener, seen, [](const json &r) { return r.value("event", "") == "message"; });
        QVERIFY(event.is_object());
        QCOMPARE(shown(event["data"]["senderId"]), QString::number(_aliceId));
        // The listener also prints a chatEvent record naming the peer whose conversation changed,
        // here alice's id.
        QVERIFY(_awaitRecord(*listener, seen, [this](const json &r) {
                    return r.contains("chatEvent") && r["chatEvent"] == _aliceId;
                }).is_object());
        QCOMPARE(_stop(*listener), 0);
    }

    void sendAndSaveFiles()
    {
        QTemporaryDir files;
        // 18 bytes repeated 5000 times gives 90000 bytes, enough to check that the content arrives
        // intact.
        const QByteArray report = QByteArray("quarterly figures\n").repeated(5000);
        writeFile(files.filePath("report.txt"), report);
        json sent = _single(_alice, {"send-file", "bob", files.filePath("report.txt")});
        QCOMPARE(shown(sent["type"]), "file");
        QCOMPARE(shown(sent["text"]), "report.txt");
        // The metadata member is JSON text inside the record, so it is parsed a second time. A
        // server-stored file carries an integer fileId.
        json metadata = json::parse(shown(sent["metadata"]).toStdString(), nullptr, false);
        QCOMPARE(shown(metadata["originalName"]), "report.txt");
        QVERIFY(metadata["fileId"].is_number_integer());

        const QString id = QString::number(qint64(sent["id"]));
        const QString target = files.filePath("saved");
        json first = _single(_bob, {"save", "alice", id, "--dir", target});
        QCOMPARE(shown(first["path"]), QDir(target).filePath("report.txt"));
        QCOMPARE(readFile(shown(first["path"])), report);
        // Saving to the same folder again does not overwrite; it picks "report(1).txt".
        json second = _single(_bob, {"save", "alice", id, "--dir", target});
        QCOMPARE(shown(second["path"]), QDir(target).filePath("report(1).txt"));
        // Without a folder of its own the file goes where the app puts it: the download folder.
        json downloaded = _single(_bob, {"save", "alice", id});
        QCOMPARE(shown(downloaded["path"]), _home.filePath("Downloads/report.txt"));

        // The upper-case extension does not stop this file from being sent as an image.
        writeFile(files.filePath("Photo.JPEG"), QByteArray("\xff\xd8\xff", 3) + QByteArray(100, 'p'));
        QCOMPARE(shown(_single(_alice, {"send-file", "bob", files.filePath("Photo.JPEG")})["type"]), "image");

        // An id that matches no message gets a not-found error.
        QCOMPARE(_run(_bob, {"save", "alice", "999999"}).error, "找不到对应的内容");
        // The oldest message in bob's history is the text alice sent in friendsAndTexts, and a
        // text has no file to save.
        const QString textId = QString::number(qint64(_history(_bob, "alice").first()["id"]));
        QCOMPARE(_run(_bob, {"save", "alice", textId}).error, "该消息没有可下载的文件副本");
    }

    // A save killed in the middle of writing leaves nothing behind in the folder: the kernel
    // ends the program the moment the file grows past 1 MiB, in the middle of the write.
    void saveKilledMidwayLeavesNothing()
    {
        QTemporaryDir files;
        QByteArray big;
        // Appends decimal counters until the data reaches at least 4 << 20 = 4194304 bytes, four
        // times the size limit set below.
        for (int i = 0; big.size() < (4 << 20); ++i)
            big += QByteArray::number(i) + ' ';
        writeFile(files.filePath("big.bin"), big);
        const QString id =
            QString::number(qint64(_single(_alice, {"send-file", "bob", files.filePath("big.bin")})["id"]));
        const QString target = files.filePath("saved");
        QVERIFY(QDir().mkpath(target));

        QProcess process;
        _prepare(process);
        // Runs in the child before parlo-cli starts. RLIMIT_FSIZE of 1 MiB makes the kernel end
        // the process with SIGXFSZ on the write that crosses it. A core limit of 0 keeps a core
        // dump from being written.
        process.setChildProcessModifier([] {
            const rlimit fileSize{1 << 20, 1 << 20};
            const rlimit core{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
            ::setrlimit(RLIMIT_CORE, &core);
        });
        process.start(binDir() + "/parlo-cli", _command(_bob, {"save", "alice", id, "--dir", target}));
        QVERIFY(process.waitForFinished(60000));
        // The limit must have hit, so the run ends as a crash rather than an error exit.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        // Hidden and system entries are listed too, so a leftover temporary file would also be
        // caught.
        const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(target).entryList(everything), QStringList());

        // Without the limit, the same save writes the full file under its original name, and it is
        // the only entry in the folder.
        QCOMPARE(readFile(shown(_single(_bob, {"save", "alice", id, "--dir", target})["path"])), big);
        QCOMPARE(QDir(target).entryList(everything), QStringList{"big.bin"});
    }

    // With --dir the file goes there or nowhere, and the error says where and why.
    void saveIntoUnusableFolder_data()
    {
        QTest::addColumn<QString>("volume"); // mount options of a scratch volume; none: a plain folder
        QTest::addColumn<QString>("dir");    // relative to the volume or the plain folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file") << QString() << "notes.txt"
                                << "不是文件夹";
        QTest::newRow("below a file") << QString() << "notes.txt/inbox"
                                      << "不是文件夹";
        QTest::newRow("full") << "size=64k"
                              << "inbox"
                              << "磁盘空间不足";
        QTest::newRow("read-only") << "size=1m,ro"
                                   << "inbox"
                                   << "没有写入权限";
    }

    void saveIntoUnusableFolder()
    {
        QFETCH(QString, volume);
        QFETCH(QString, dir);
        QFETCH(QString, reason);
        QTemporaryDir files;
        writeFile(files.filePath("notes.txt"), "notes");
        // At 256 KiB, the file cannot fit on the 64 KiB volume of the "full" row.
        writeFile(files.filePath("report.bin"), QByteArray(256 * 1024, 'r'));
        const QString id = QString::number(
            qint64(_single(_alice, {"send-file", "bob", files.filePath("report.bin")})["id"]));
        // Held in an optional because only rows with mount options need a volume.
        std::optional<ScratchVolume> scratch;
        if (!volume.isEmpty()) {
            scratch.emplace(volume);
            if (!scratch->mounted())
                QSKIP("this machine does not let the test mount a small file system");
        }
        const QString target = scratch ? scratch->path(dir) : files.filePath(dir);
        const QDir downloads(_home.filePath("Downloads"));
        const QStringList downloadedBefore = downloads.entryList(QDir::Files);

        // The failing save must report the target and the reason, with status 1. It must not fall
        // back to the download folder, whose listing stays the same, and it must leave no file on
        // the scratch volume.
        const Outcome outcome = _run(_bob, {"save", "alice", id, "--dir", target});
        QCOMPARE(outcome.status, 1);
        QCOMPARE(outcome.error, QStringLiteral("无法保存到“%1”：%2").arg(target, reason));
        QCOMPARE(downloads.entryList(QDir::Files), downloadedBefore);
        if (scratch)
            QCOMPARE(scratch->files(), QStringList());
    }

    void refusesFilesItCannotSend()
    {
        QTemporaryDir files;
        QFile huge(files.filePath("huge.bin"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 200 MiB plus one byte is the smallest size above the limit stated in the error.
        QVERIFY(huge.resize(200LL * 1024 * 1024 + 1)); // sparse: nothing is written
        huge.close();
        const Outcome tooLarge = _run(_alice, {"send-file", "bob", huge.fileName()});
        QCOMPARE(tooLarge.status, 1);
        QCOMPARE(tooLarge.error, "文件过大，单次最多发送 200.0 MB");
        // A path that does not exist fails at reading, before anything is sent.
        const Outcome missing = _run(_alice, {"send-file", "bob", files.filePath("nothing.txt")});
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.error.startsWith("无法读取文件"));
    }

    void recallAndBurn()
    {
        json sent = _single(_alice, {"send", "bob", "take this back"});
        const QString id = QString::number(qint64(sent["id"]));
        // Only the sender may recall a message.
        const Outcome notOwn = _run(_bob, {"recall", id});
        QCOMPARE(notOwn.status, 1);
        QCOMPARE(notOwn.error, "只能撤回自己发送的消息");
        QCOMPARE(_run(_alice, {"recall", id}).status, 0);
        // A recalled message stays in the receiver's history with status "recalled" and its text
        // removed, which shows as null.
        QList<json> bobSees = _history(_bob, "alice");
        const auto recalled = std::find_if(bobSees.cbegin(), bobSees.cend(),
                                           [&](const json &m) { return m["id"] == sent["id"]; });
        QVERIFY(recalled != bobSees.cend());
        QCOMPARE(shown((*recalled)["status"]), "recalled");
        QCOMPARE(shown((*recalled)["text"]), "null");

        json secret = _single(_alice, {"send", "bob", "read once", "--burn"});
        const QString secretId = QString::number(qint64(secret["id"]));
        // Only the receiver may burn a message marked for burning. Once burnt, it vanishes from
        // both histories, not just the burner's.
        QCOMPARE(_run(_alice, {"burn", secretId}).error, "只能销毁收到的阅后即焚消息");
        QCOMPARE(_run(_bob, {"burn", secretId}).status, 0);
        for (const QString &profile : {_alice, _bob}) {
            QList<json> history = _history(profile, profile == _alice ? "bob" : "alice");
            QVERIFY(std::none_of(history.cbegin(), history.cend(),
                                 [&](const json &m) { return m["id"] == secret["id"]; }));
        }
    }

    void ownDevicesAndDeviceName()
    {
        // The device name is trimmed when set, and running the command without an argument reads
        // back the stored name.
        QCOMPARE(shown(_single(_alice, {"device-name", "  Desk  "})["deviceName"]), "Desk");
        QCOMPARE(shown(_single(_alice, {"device-name"})["deviceName"]), "Desk");
        const QString laptop = _home.filePath("profiles/alice-laptop");
        // A second profile signed in as alice is a second device of hers, with its own device id.
        _single(laptop, {"login", "alice"}, password);
        const QString laptopId = shown(_single(laptop, {"whoami"})["deviceId"]);
        const QString deskId = shown(_single(_alice, {"whoami"})["deviceId"]);

        // The laptop becomes known to the server once it has connected.
        auto listener = _start(laptop, {"listen", "--for", "60"});
        QList<json> seen;
        // Any event record shows that the laptop has connected. Only after that is it expected in
        // alice's device list.
        QVERIFY(_awaitRecord(*listener, seen, [](const json &r) { return r.contains("event"); }).is_object());
        QList<json> devices = _records(_alice, {"devices"});
        QVERIFY(std::any_of(devices.cbegin(), devices.cend(),
                            [&](const json &d) { return d["deviceId"] == laptopId.toStdString(); }));
        QCOMPARE(_stop(*listener), 0);

        // "me" with --device sends a note to one of the user's own devices, so the receiver is
        // alice herself.
        json note = _single(_alice, {"send", "me", "note to self", "--device", laptopId});
        QCOMPARE(shown(note["receiverId"]), QString::number(_aliceId));
        // On the laptop, the conversation with the desk device holds the note, last and marked
        // with the desk's id as sender device.
        QList<json> onLaptop = _records(laptop, {"history", "me", "--device", deskId});
        QVERIFY(!onLaptop.isEmpty());
        QCOMPARE(shown(onLaptop.last()["text"]), "note to self");
        QCOMPARE(shown(onLaptop.last()["senderDeviceId"]), deskId);
    }

    void fileStraightOverTheLocalNetwork()
    {
        const QString lan = loopbackBroadcast();
        // Both programs share the same loopback broadcast address. Discovery therefore stays on
        // this machine and uses the port picked by loopbackBroadcast.
        auto listener = _start(_bob, {"--lan-broadcast", lan, "listen", "--lan", "--for", "60"});
        QList<json> seen;
        QVERIFY(
            _awaitRecord(*listener, seen, [](const json &r) { return r.contains("lanPort"); }).is_object());

        QTemporaryDir files;
        const QByteArray notes = QByteArray("meeting notes\n").repeated(1000);
        writeFile(files.filePath("notes.md"), notes);
        json sent = _single(
            _alice, {"--lan-broadcast", lan, "send-file", "bob", files.filePath("notes.md"), "--lan", "15"});
        json metadata = json::parse(shown(sent["metadata"]).toStdString(), nullptr, false);
        QCOMPARE(shown(metadata["viaLan"]), "true");
        // Sent directly, the file has no copy on the server, so there is no fileId.
        QVERIFY(!metadata.contains("fileId"));

        // The receiving listener saves the file itself and prints its path as lanFile.
        json received = _awaitRecord(*listener, seen, [](const json &r) { return r.contains("lanFile"); });
        QVERIFY(received.is_object());
        QCOMPARE(readFile(shown(received["lanFile"])), notes);
        QCOMPARE(_stop(*listener), 0);
        const QString id = QString::number(qint64(sent["id"]));
        // Saving a file that already arrived directly is refused with a message that it is already
        // in the download folder.
        const Outcome save = _run(_bob, {"save", "alice", id});
        QCOMPARE(save.status, 1);
        QCOMPARE(save.error, "该文件已自动保存到下载目录");
        // Only while it is there.
        QVERIFY(QFile::remove(shown(received["lanFile"])));
        QCOMPARE(_run(_bob, {"save", "alice", id}).error,
                 "本机没有这个文件：它经局域网直接发送，只保存在收到它的电脑上");
    }

    // Bob's computer cannot write what alice sends straight to it: his listener says so,
    // and the file comes through the server instead.
    void lanFileThatCannotBeWrittenGoesThroughTheServer()
    {
        // With Downloads and Documents existing as plain files, the listener has no folder to
        // write a direct transfer into.
        QTemporaryDir blockedHome; // its download and documents folders are files
        writeFile(blockedHome.filePath("Downloads"), "not a folder");
        writeFile(blockedHome.filePath("Documents"), "not a folder");
        const QString lan = loopbackBroadcast();
        QProcess listener;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", blockedHome.path());
        // The config folder stays the shared one, so bob's profile and session still load; only
        // HOME differs.
        environment.insert("XDG_CONFIG_HOME", _home.filePath(".config"));
        listener.setProcessEnvironment(environment);
        listener.start(binDir() + "/parlo-cli",
                       _command(_bob, {"--lan-broadcast", lan, "listen", "--lan", "--for", "60"}));
        QList<json> seen;
        QVERIFY(
            _awaitRecord(listener, seen, [](const json &r) { return r.contains("lanPort"); }).is_object());

        QTemporaryDir files;
        const QByteArray agenda = QByteArray("agenda item\n").repeated(2000);
        writeFile(files.filePath("agenda.txt"), agenda);
        json sent = _single(_alice, {"--lan-broadcast", lan, "send-file", "bob", files.filePath("agenda.txt"),
                                     "--lan", "15"});
        json metadata = json::parse(shown(sent["metadata"]).toStdString(), nullptr, false);
        // The fallback shows in the metadata: there is no viaLan flag, and a server fileId is
        // present instead.
        QVERIFY(!metadata.contains("viaLan"));
        QVERIFY(metadata["fileId"].is_number_integer());

        // The listener reports the failed direct copy, naming the sender, the file and the reason.
        json failure = _awaitRecord(listener, seen, [](const json &r) { return r.contains("lanFileError"); });
        QVERIFY(failure.is_object());
        const QString notice = shown(failure["lanFileError"]);
        QVERIFY2(notice.contains("alice") && notice.contains("agenda.txt") && notice.contains("不是文件夹"),
                 qPrintable(notice));
        QCOMPARE(_stop(listener), 0);
        const QString target = files.filePath("saved");
        // The server copy saves normally to a writable folder.
        json saved = _single(_bob, {"save", "alice", QString::number(qint64(sent["id"])), "--dir", target});
        QCOMPARE(readFile(shown(saved["path"])), agenda);
    }

    // The server presents another key for carol (bob's, so that a script can tell who
    // could read what is sent): nothing is sealed for it until alice accepts it.
    void sendsOnlyToThePinnedKey()
    {
        const QString carol = _home.filePath("profiles/carol");
        // Registration uses the last invite code created in initTestCase.
        const qint64 carolId = _single(carol, {"register", "carol", "INVITE-C"}, password)["userId"];
        const QString carolsKey = shown(_single(carol, {"whoami"})["publicKey"]);
        const QString bobsKey = shown(_single(_bob, {"whoami"})["publicKey"]);
        _single(_alice, {"add-friend", "carol"});
        // The first message to carol fixes her current key as the pinned one.
        QVERIFY(_single(_alice, {"send", "carol", "hello carol"}).is_object()); // the key is pinned here
        QCOMPARE(shown(_single(_alice, {"safety-number", "carol"})["keyChanged"]), "false");

        // Replaces carol's public key in the server's data with bob's. From now on, the server
        // hands alice a key that differs from the pinned one.
        QVERIFY(swapKeyOnServer(_server->dataDir(), carolId, bobsKey));
        QTemporaryDir files;
        writeFile(files.filePath("plan.txt"), "the plan");
        // Text and file sends are both refused with status 1 and no records. The error names the
        // key change and the trust command.
        for (const QStringList &command : {QStringList{"send", "carol", "the door code is 4821"},
                                           QStringList{"send-file", "carol", files.filePath("plan.txt")}}) {
            const Outcome refused = _run(_alice, command);
            QCOMPARE(refused.status, 1);
            QVERIFY2(refused.error.contains("安全密钥已变化") &&
                         refused.error.contains("parlo-cli trust carol"),
                     qPrintable(refused.error));
            QVERIFY(refused.records.isEmpty());
        }
        // Carol still has only the first message, so nothing was delivered while the key differed.
        QCOMPARE(_history(carol, "alice").size(), 1);
        json safety = _single(_alice, {"safety-number", "carol"});
        QCOMPARE(shown(safety["keyChanged"]), "true");
        QCOMPARE(shown(safety["verified"]), "false");

        // Accepted for one command, the new key is the pin from then on.
        QVERIFY(_single(_alice, {"send", "carol", "sealed for bob", "--accept-new-key"}).is_object());
        QVERIFY(_single(_alice, {"send", "carol", "again for bob"}).is_object());
        QCOMPARE(shown(_history(carol, "alice").last()["text"]), "[解密失败]");

        // The real key back is a change again, until alice trusts it.
        QVERIFY(swapKeyOnServer(_server->dataDir(), carolId, carolsKey));
        QCOMPARE(_run(_alice, {"send", "carol", "still there?"}).status, 1);
        // trust pins the current key and marks it verified. The verified mark persists, as the
        // later safety-number check shows.
        json trusted = _single(_alice, {"trust", "carol"});
        QCOMPARE(shown(trusted["keyChanged"]), "false");
        QCOMPARE(shown(trusted["verified"]), "true");
        QVERIFY(_single(_alice, {"send", "carol", "back to you"}).is_object());
        QCOMPARE(shown(_history(carol, "alice").last()["text"]), "back to you");
        QCOMPARE(shown(_single(_alice, {"safety-number", "carol"})["verified"]), "true");
    }

    void removeFriendThenLogout()
    {
        // Removing the friend succeeds once. A second removal fails because the name no longer
        // resolves to a friend.
        QCOMPARE(_run(_bob, {"remove-friend", "alice"}).status, 0);
        QVERIFY(_records(_bob, {"friends"}).isEmpty());
        QCOMPARE(_run(_bob, {"remove-friend", "alice"}).error, "找不到好友“alice”");
        // After logout, commands fail as not signed in until the next login.
        QCOMPARE(_run(_bob, {"logout"}).status, 0);
        QCOMPARE(_run(_bob, {"friends"}).error, "未登录");
        // Registered with a CRLF line: the password was taken without its CR.
        QCOMPARE(shown(_single(_bob, {"login", "bob"}, password)["userId"]), QString::number(_bobId));
    }
};

// Runs the slots without a GUI application. The moc include below is needed because CliTest is
// declared with Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
