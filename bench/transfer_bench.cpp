// SPDX-License-Identifier: GPL-3.0-or-later
#include "groups.h"
#include "models/file_metadata.h"
#include "server_process.h"
#include "services/auth_service.h"
#include "services/file_service.h"
#include "services/file_streams.h"
#include "services/lan_file_saver.h"
#include "services/lan_service.h"
#include "services/messaging_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace parlo::bench {
namespace {

// Measures how long this client's services take to move a 200 MiB file, both through a locally
// started parlo-server and directly over the LAN, against curl and a plain loopback socket copy
// doing the same work, plus three 100 MiB transfers running together. runTransferBench registers
// two accounts, writes the random files on disk, reads the idle resident size, then hands each
// pair of workloads to compare, which times them over five rounds and gives their medians to the
// Report. The figures must run in order, because the download figure fetches the file left by the
// last upload round. Memory comes from /proc/self/status after resetting the kernel's peak; where
// that file cannot be read, statusKib gives 0.
constexpr qsizetype fileSize = qsizetype(200) << 20;
constexpr double mib = 1024.0 * 1024.0;
// Peak resident size above idle that one transfer may reach, whatever the file's size; and
// three at once.
constexpr double memoryGoalMib = 64;
// Three transfers at 64 MiB each.
constexpr double threeAtOnceGoalMib = 192;

// Any failed step throws; main catches it, prints it and exits with 1, unwinding the server and
// the temporary folders on the way.
void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// Wall time of one call in milliseconds: 1,500,000,000 ns elapsed gives 1500 ms.
double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Resident size now and the peak since the last reset, from the kernel's own counters.
qint64 statusKib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Takes the first number after the field: the line "VmHWM:   65536 kB" gives 65536. The field
    // includes its colon, so a longer name sharing the prefix does not match; a missing field
    // gives 0.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

void resetPeak()
{
    // Writing 5 to clear_refs resets the kernel's peak resident size (VmHWM) to the current size;
    // if the file cannot be opened, the peak since process start remains and the figure can only
    // come out larger.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs `work`; its time and its peak resident size above `idleKib`.
struct Run {
    double ms = 0;
    double peakMib = 0;
};

Run measured(qint64 idleKib, const std::function<void()> &work)
{
    resetPeak();
    const double ms = millisecondsOf(work);
    // KiB above idle, turned into MiB: a peak of 300,000 KiB over an idle 234,464 KiB gives 64
    // MiB, exactly the goal.
    return {ms, double(statusKib("VmHWM:") - idleKib) / 1024.0};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The element at size/2 of the sorted copy; with five values that is the third. An empty
    // vector would be out of range, so every caller must have run at least once.
    return values[values.size() / 2];
}

// Ours and the reference take turns, the first place swapping each round, so that a
// change of load on the machine weighs on both; each side reports its median, and the
// largest peak of ours is printed beside the memory goal.
Figure compare(const char *name, qint64 idleKib, const std::function<void()> &ours,
               const std::function<void()> &reference, double goalMib = memoryGoalMib)
{
    constexpr int rounds = 5;
    std::vector<double> oursTimes;
    std::vector<double> referenceTimes;
    double peakMib = 0;
    // Only ours is measured for memory; the reference is only timed.
    const auto runOurs = [&] {
        const Run run = measured(idleKib, ours);
        oursTimes.push_back(run.ms);
        peakMib = std::max(peakMib, run.peakMib);
    };
    // Ours leads in rounds 0, 2 and 4 and the reference in rounds 1 and 3, and each side runs once
    // per round, so both vectors end with five times.
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0)
            runOurs();
        referenceTimes.push_back(millisecondsOf(reference));
        if (round % 2 == 1)
            runOurs();
    }
    // The peak is only printed; the Figure carries times, so the Report's ratio is a time ratio.
    std::printf("%s peak_rss_above_idle=%.0f MiB goal<=%.0f MiB\n", name, peakMib, goalMib);
    std::fflush(stdout);
    return {name, median(oursTimes), median(referenceTimes), "ms"};
}

// `output`: where curl keeps the body it receives.
std::unique_ptr<QProcess> startCurl(const QStringList &args,
                                    const QString &output = QStringLiteral("/dev/null"))
{
    auto curl = std::make_unique<QProcess>();
    // -sS hides the progress meter but keeps errors, -f turns an HTTP error status into a non-zero
    // exit, and -o writes the body to output; the process runs on until finishCurl waits for it.
    curl->start(QStringLiteral("curl"), QStringList{"-sS", "-f", "-o", output} + args);
    return curl;
}

void finishCurl(QProcess &curl)
{
    // Waits ten minutes (600,000 ms) at most; a timeout or any non-zero exit throws.
    require(curl.waitForFinished(600000) && curl.exitCode() == 0, "curl failed");
}

void runCurl(const QStringList &args, const QString &output = QStringLiteral("/dev/null"))
{
    // The temporary QProcess lives to the end of this statement, so it is waited on before it is
    // destroyed.
    finishCurl(*startCurl(args, output));
}

// Registers one user on construction. Members are built in declaration order, so prefs, api and
// crypto exist before auth receives them; reordering the members would hand auth unbuilt objects.
struct Account {
    QTemporaryDir prefs;
    ApiClient api;
    CryptoService crypto;
    AuthService auth;
    SessionData session;

    Account(const QUrl &server, const QString &name, const QString &invite)
        : api(server), auth(api, crypto, SessionStore(StorageLocation{prefs.path(), false}))
    {
        session = QCoro::waitFor(auth.registerAccount(name, QStringLiteral("bench password"), invite));
    }
    // The header line curl sends, carrying this session's token.
    QString bearer() const { return QStringLiteral("Authorization: Bearer ") + session.token; }
};

// Parameters are taken by value, so the coroutine frame keeps its own copies across the awaits.
// The upload is encrypted for receiverKey, and a file message pointing at it then goes to
// receiverId; the returned info lets a later download fetch the same file.
QCoro::Task<FileUploadInfo> sendThroughServer(FileService files, MessagingService messaging,
                                              FileContent content, qint64 receiverId, QString receiverKey)
{
    const FileUploadInfo info =
        co_await files.uploadEncryptedFile(std::move(content), QStringLiteral("big.bin"), receiverKey);
    co_await messaging.sendFileMessage(
        QStringLiteral("big.bin"),
        storedFileMetadata(info.fileId, info.encryptedFileKey, info.originalName, info.size), receiverId,
        std::nullopt, std::nullopt, QStringLiteral("file"));
    co_return info;
}

// Encrypt, send, receive, decrypt and save, as two clients on one machine do it.
QCoro::Task<> sendOverLan(FileService files, const LanService *sender, LanPeer peer, FileContent content,
                          qint64 senderId, QString senderKey, QString receiverKey)
{
    // A fresh file key: the raw key goes to the SealingSource, and its copy encrypted for the
    // receiver travels in the header.
    FileKey key = co_await files.newFileKey(receiverKey);
    const qint64 size = content.size();
    co_await sender->sendFile(
        std::move(peer),
        lanTransferHeader(senderId, senderKey, QStringLiteral("big.bin"), size, key.encryptedFileKey),
        std::make_unique<SealingSource>(content, std::move(key.key)));
}

// Downloads a stored file into `folder`; the file goes again before the next run, so that
// its freed pages never favour either side.
QCoro::Task<> receiveAndDrop(FileService files, FileUploadInfo file, QString peerKey, QString folder,
                             qint64 size)
{
    // Built outside the await: g++ 12 rejects a braced list inside co_await.
    QStringList folders{std::move(folder)};
    const QString name = QStringLiteral("received.bin");
    const QString path = co_await files.downloadDecryptedFileInto(file.encryptedFileKey, file.fileId, peerKey,
                                                                  std::move(folders), name);
    // The decrypted file must come back at the original size; any other size throws.
    require(QFileInfo(path).size() == size, "download size");
    QFile::remove(path);
}

// Sends over the LAN; the sender is done once the receiver has said the file is saved,
// at the path that `saved` then holds, and that file goes again.
QCoro::Task<> sendDirectAndDrop(FileService files, const LanService *sender, LanPeer peer,
                                FileContent content, qint64 senderId, QString senderKey, QString receiverKey,
                                const QString *saved)
{
    // Read before content is moved into sendOverLan.
    const qint64 size = content.size();
    co_await sendOverLan(std::move(files), sender, std::move(peer), std::move(content), senderId,
                         std::move(senderKey), std::move(receiverKey));
    // saved was cleared before the send and is filled by the receiver's handler; if it does not
    // name a file of the sent size, this throws.
    require(QFileInfo(*saved).size() == size, "LAN file not saved");
    QFile::remove(*saved);
}

// A file of `size` random bytes, written a piece at a time.
void writeRandomFile(const QString &path, qint64 size)
{
    QFile out(path);
    require(out.open(QIODevice::WriteOnly), "write file");
    // One 1 MiB buffer is refilled on each pass, so memory stays flat. Only whole pieces are
    // written, so the file is size rounded up to a multiple of 1 MiB: 200 MiB is exactly 200
    // pieces.
    QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += piece.size()) {
        // fillRange counts 32-bit words: 1,048,576 bytes are 262,144 of them.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / 4);
        require(out.write(piece) == piece.size(), "write file");
    }
}

// The reference: the file read from disk, through a plain loopback socket pair, and
// written to disk again.
void copyThroughSocket(const QString &path, const QString &target)
{
    QFile in(path);
    QFile out(target);
    require(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly), "open files");
    QTcpServer server;
    // Listens on a loopback port the OS picks; the sender connects, and the pending connection
    // must be accepted within 5 s.
    require(server.listen(QHostAddress::LocalHost), "listen");
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, server.serverPort());
    require(server.waitForNewConnection(5000), "accept");
    QTcpSocket *receiver = server.nextPendingConnection();
    qint64 received = 0;
    QEventLoop loop;
    // Each arrival is written out at once and counted; the loop ends when the count reaches the
    // source's size.
    QObject::connect(receiver, &QTcpSocket::readyRead, &loop, [&] {
        received += out.write(receiver->readAll());
        if (received == in.size())
            loop.quit();
    });
    // Reads 1 MiB at a time while less than 1 MiB waits in the socket; each bytesWritten adds
    // another piece, so under 2 MiB is ever queued and the file is never held whole.
    const auto feed = [&] {
        while (!in.atEnd() && sender.bytesToWrite() < (qint64(1) << 20))
            sender.write(in.read(qint64(1) << 20));
    };
    QObject::connect(&sender, &QTcpSocket::bytesWritten, &loop, feed);
    // Queues the first piece; later pieces come from bytesWritten while the loop runs.
    feed();
    loop.exec();
    require(received == in.size(), "socket copy differs");
}

quint16 freeUdpPort()
{
    // Port 0 lets the OS pick a free port; the probe closes on return, leaving the port for the
    // LAN service.
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

} // namespace

void runTransferBench(Report &report, const QStringList &)
{
    // Set unconditionally, overriding any value in the environment, so the server started is the
    // one beside this program.
    qputenv("PARLO_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    QTemporaryDir work;
    // Two invites, one for each account; the server keeps its data under the work folder.
    test::ServerProcess server(QStringList{"B1", "B2"}, work.filePath(QStringLiteral("server")));
    require(server.start(), "parlo-server did not start");
    Account alice(server.baseUrl(), QStringLiteral("alice"), QStringLiteral("B1"));
    Account bob(server.baseUrl(), QStringLiteral("bob"), QStringLiteral("B2"));
    const MessagingService aliceMessaging(alice.api, alice.crypto, alice.session);
    // bob becomes alice's friend before any file message is sent to him.
    QCoro::waitFor(aliceMessaging.addFriend(QStringLiteral("bob")));
    const FileService aliceFiles(alice.api, alice.crypto, alice.session,
                                 work.filePath(QStringLiteral("cache/a")));
    const FileService bobFiles(bob.api, bob.crypto, bob.session, work.filePath(QStringLiteral("cache/b")));
    const QString aliceKey = alice.session.keyPair.publicBase64();
    const QString bobKey = bob.session.keyPair.publicBase64();
    const qint64 bobId = bob.session.userId;

    // Files are sent from disk and saved to disk, as the app does: nothing of them is
    // held at idle.
    const QString filePath = work.filePath(QStringLiteral("big.bin"));
    writeRandomFile(filePath, fileSize);
    const qint64 halfSize = fileSize / 2;
    const QString halfPath = work.filePath(QStringLiteral("half.bin"));
    writeRandomFile(halfPath, halfSize);
    const QString inbox = work.filePath(QStringLiteral("inbox"));
    // Read after the accounts, services and files exist, so the peaks count only the transfers.
    const qint64 idleKib = statusKib("VmRSS:");
    const QString base = server.baseUrl().toString();

    // Each run of ours overwrites this; the download figures fetch the upload from the last round.
    FileUploadInfo stored;
    report.add(compare(
        "send_200MiB_via_server", idleKib,
        [&] {
            stored = QCoro::waitFor(sendThroughServer(
                aliceFiles, aliceMessaging, FileContent::onDisk(filePath, fileSize), bobId, bobKey));
        },
        [&] {
            runCurl({"-H", alice.bearer(), "-F", "file=@" + filePath, base + "/api/files"});
        }));

    // curl fetches the same stored file that ours downloads and decrypts.
    const QString downloadUrl = base + QStringLiteral("/api/files/%1").arg(stored.fileId);
    const QString receivedPath = work.filePath(QStringLiteral("received.bin"));
    const auto receive = [&](const FileUploadInfo &file, qint64 size) {
        return receiveAndDrop(bobFiles, file, aliceKey, inbox, size);
    };
    report.add(compare(
        "receive_200MiB_via_server", idleKib, [&] { QCoro::waitFor(receive(stored, fileSize)); },
        [&] {
            // Removed first, as ours removes its own copy after each run.
            QFile::remove(receivedPath);
            runCurl({"-H", bob.bearer(), downloadUrl}, receivedPath);
        }));

    const quint16 port = freeUdpPort();
    // Discovery goes to the loopback broadcast address on the probed port, so it stays on this
    // machine.
    const LanEndpoint loopback{QHostAddress(QStringLiteral("127.255.255.255")), port};
    const LanService aliceLan(alice.api, alice.session.userId, alice.session.keyPair, loopback);
    LanService bobLan(bob.api, bob.session.userId, bob.session.keyPair, loopback);
    // Only bob listens; start is awaited before his TCP port is read below.
    QCoro::waitFor(bobLan.start());
    const LanFileSaver bobSaver(bob.api, bob.crypto, bob.session, work.filePath(QStringLiteral("downloads")),
                                work.filePath(QStringLiteral("documents")));
    QString saved;
    // Each received file is passed to bobSaver, with its downloads and documents folders; when the
    // save finishes, its path lands in saved, which sendDirectAndDrop then checks.
    bobLan.setFileHandler([&](LanReceipt receipt) {
        QCoro::connect(bobSaver.save(std::move(receipt), std::nullopt), &bobLan,
                       [&](QString path) { saved = std::move(path); });
    });
    // bob's address is given directly rather than discovered.
    const LanPeer bobPeer{QHostAddress::LocalHost, bobLan.tcpPort(), bobId, bobKey};
    const auto sendDirect = [&](const QString &path, qint64 size) {
        // Cleared so that a path from the previous round cannot pass this round's check.
        saved.clear();
        return sendDirectAndDrop(aliceFiles, &aliceLan, bobPeer, FileContent::onDisk(path, size),
                                 alice.session.userId, aliceKey, bobKey, &saved);
    };
    report.add(compare(
        "lan_200MiB_direct", idleKib, [&] { QCoro::waitFor(sendDirect(filePath, fileSize)); },
        [&] { copyThroughSocket(filePath, receivedPath); }));

    // Two through the server (one each way) and one direct, at the same time.
    const FileUploadInfo storedHalf = QCoro::waitFor(sendThroughServer(
        aliceFiles, aliceMessaging, FileContent::onDisk(halfPath, halfSize), bobId, bobKey));
    // The 100 MiB upload above is made outside the timing, so the concurrent download has a file
    // to fetch, and halfUrl lets curl fetch the same one.
    const QString halfUrl = base + QStringLiteral("/api/files/%1").arg(storedHalf.fileId);
    report.add(compare(
        "three_transfers_at_once", idleKib,
        [&] {
            QEventLoop loop;
            // Three completions are awaited; each one calls done, and the third quits the loop: 3,
            // 2, 1, 0.
            int running = 3;
            const auto done = [&] {
                if (--running == 0)
                    loop.quit();
            };
            QCoro::connect(sendThroughServer(aliceFiles, aliceMessaging,
                                             FileContent::onDisk(halfPath, halfSize), bobId, bobKey),
                           &loop, [&](const FileUploadInfo &) { done(); });
            QCoro::connect(receive(storedHalf, halfSize), &loop, done);
            QCoro::connect(sendDirect(halfPath, halfSize), &loop, done);
            loop.exec();
        },
        [&] {
            QFile::remove(receivedPath);
            const auto upload =
                startCurl({"-H", alice.bearer(), "-F", "file=@" + halfPath, base + "/api/files"});
            const auto download = startCurl({"-H", bob.bearer(), halfUrl}, receivedPath);
            // Both curl processes run while the socket copy runs here; copied.bin keeps the copy
            // off the download's file. Both curls are then awaited.
            copyThroughSocket(halfPath, work.filePath(QStringLiteral("copied.bin")));
            finishCurl(*upload);
            finishCurl(*download);
        },
        threeAtOnceGoalMib));
    // Stops bob's listener before the services and the server go out of scope.
    bobLan.stop();
}

} // namespace parlo::bench
