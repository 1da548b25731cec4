// SPDX-License-Identifier: GPL-3.0-or-later
#include "groups.h"
#include "models/file_metadata.h"
#include "server_process.h"
#include "services/auth_service.h"
#include "services/file_service.h"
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
#include <stdexcept>
#include <vector>

namespace parlo::bench {
namespace {

constexpr qsizetype fileSize = qsizetype(200) << 20;
constexpr double mib = 1024.0 * 1024.0;
constexpr double memoryGoal = 2.5; // times the file size above the idle size

void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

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
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

void resetPeak()
{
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
    return {ms, double(statusKib("VmHWM:") - idleKib) / 1024.0};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Ours and the reference take turns, the first place swapping each round, so that a
// change of load on the machine weighs on both; each side reports its median, and the
// largest peak of ours is printed beside the memory goal.
Figure compare(const char *name, qint64 idleKib, const std::function<void()> &ours,
               const std::function<void()> &reference)
{
    constexpr int rounds = 5;
    std::vector<double> oursTimes;
    std::vector<double> referenceTimes;
    double peakMib = 0;
    const auto runOurs = [&] {
        const Run run = measured(idleKib, ours);
        oursTimes.push_back(run.ms);
        peakMib = std::max(peakMib, run.peakMib);
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0)
            runOurs();
        referenceTimes.push_back(millisecondsOf(reference));
        if (round % 2 == 1)
            runOurs();
    }
    std::printf("%s peak_rss_above_idle=%.0f MiB goal<=%.0f MiB\n", name, peakMib,
                memoryGoal * double(fileSize) / mib);
    std::fflush(stdout);
    return {name, median(oursTimes), median(referenceTimes), "ms"};
}

// `output`: where curl keeps the body it receives.
void runCurl(const QStringList &args, const QString &output = QStringLiteral("/dev/null"))
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList{"-sS", "-f", "-o", output} + args);
    require(curl.waitForFinished(600000) && curl.exitCode() == 0, "curl failed");
}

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
    QString bearer() const { return QStringLiteral("Authorization: Bearer ") + session.token; }
};

QCoro::Task<FileUploadInfo> sendThroughServer(FileService files, MessagingService messaging, QByteArray bytes,
                                              qint64 receiverId, QString receiverKey)
{
    const FileUploadInfo info =
        co_await files.uploadEncryptedFile(std::move(bytes), QStringLiteral("big.bin"), receiverKey);
    co_await messaging.sendFileMessage(
        QStringLiteral("big.bin"),
        storedFileMetadata(info.fileId, info.encryptedFileKey, info.originalName, info.size), receiverId,
        std::nullopt, std::nullopt, QStringLiteral("file"));
    co_return info;
}

// Encrypt, send, receive, decrypt and save, as two clients on one machine do it.
QCoro::Task<> sendOverLan(FileService files, const LanService *sender, LanPeer peer, QByteArray bytes,
                          qint64 senderId, QString senderKey, QString receiverKey)
{
    const FileEncryptResult sealed = co_await files.encryptFile(bytes, receiverKey);
    co_await sender->sendFile(std::move(peer),
                              lanTransferHeader(senderId, senderKey, QStringLiteral("big.bin"), bytes.size(),
                                                sealed.encryptedFileKey),
                              sealed.encrypted);
}

// The reference: the same bytes through a plain loopback socket pair.
void copyThroughSocket(const QByteArray &bytes)
{
    QTcpServer server;
    require(server.listen(QHostAddress::LocalHost), "listen");
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, server.serverPort());
    require(server.waitForNewConnection(5000), "accept");
    QTcpSocket *receiver = server.nextPendingConnection();
    QByteArray received;
    QEventLoop loop;
    QObject::connect(receiver, &QTcpSocket::readyRead, &loop, [&] {
        received.append(receiver->readAll());
        if (received.size() == bytes.size())
            loop.quit();
    });
    qint64 offset = 0;
    const auto feed = [&] {
        while (offset < bytes.size() && sender.bytesToWrite() < (qint64(1) << 20)) {
            const qint64 piece = std::min<qint64>(qint64(1) << 20, bytes.size() - offset);
            sender.write(bytes.constData() + offset, piece);
            offset += piece;
        }
    };
    QObject::connect(&sender, &QTcpSocket::bytesWritten, &loop, feed);
    feed();
    loop.exec();
    require(received == bytes, "socket copy differs");
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

} // namespace

void runTransferBench(Report &report, const QStringList &)
{
    qputenv("PARLO_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    QTemporaryDir work;
    test::ServerProcess server(QStringList{"B1", "B2"}, work.filePath(QStringLiteral("server")));
    require(server.start(), "parlo-server did not start");
    Account alice(server.baseUrl(), QStringLiteral("alice"), QStringLiteral("B1"));
    Account bob(server.baseUrl(), QStringLiteral("bob"), QStringLiteral("B2"));
    const MessagingService aliceMessaging(alice.api, alice.crypto, alice.session);
    QCoro::waitFor(aliceMessaging.addFriend(QStringLiteral("bob")));
    const FileService aliceFiles(alice.api, alice.crypto, alice.session);
    const FileService bobFiles(bob.api, bob.crypto, bob.session);
    const QString aliceKey = alice.session.keyPair.publicBase64();
    const QString bobKey = bob.session.keyPair.publicBase64();

    QByteArray file(fileSize, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(file.data()), fileSize / 4);
    // Idle with the file already in memory, as a sender holds it before sending.
    const qint64 idleKib = statusKib("VmRSS:");
    const QString filePath = work.filePath(QStringLiteral("big.bin"));
    {
        QFile out(filePath);
        require(out.open(QIODevice::WriteOnly) && out.write(file) == fileSize, "write file");
    }
    const QString base = server.baseUrl().toString();

    FileUploadInfo stored;
    report.add(compare(
        "send_200MiB_via_server", idleKib,
        [&] {
            stored = QCoro::waitFor(
                sendThroughServer(aliceFiles, aliceMessaging, file, bob.session.userId, bobKey));
        },
        [&] {
            runCurl({"-H", alice.bearer(), "-F", "file=@" + filePath, base + "/api/files"});
        }));

    const QString downloadUrl = base + QStringLiteral("/api/files/%1").arg(stored.fileId);
    const QString receivedPath = work.filePath(QStringLiteral("received.bin"));
    report.add(compare(
        "receive_200MiB_via_server", idleKib,
        [&] {
            const QByteArray opened = QCoro::waitFor(
                bobFiles.downloadDecryptedFile(stored.encryptedFileKey, stored.fileId, aliceKey));
            require(opened.size() == fileSize, "download size");
        },
        // A download keeps what it receives: ours in memory, curl's in a file.
        // The previous copy goes first, so its freed pages never favour our run.
        [&] {
            QFile::remove(receivedPath);
            runCurl({"-H", bob.bearer(), downloadUrl}, receivedPath);
        }));

    const quint16 port = freeUdpPort();
    const LanEndpoint loopback{QHostAddress(QStringLiteral("127.255.255.255")), port};
    const LanService aliceLan(alice.api, alice.session.userId, alice.session.keyPair, loopback);
    LanService bobLan(bob.api, bob.session.userId, bob.session.keyPair, loopback);
    QCoro::waitFor(bobLan.start());
    const LanFileSaver bobSaver(bob.api, bob.crypto, bob.session, work.filePath(QStringLiteral("downloads")),
                                work.filePath(QStringLiteral("documents")));
    QString saved;
    QEventLoop savedLoop;
    bobLan.setFileHandler([&](LanReceipt receipt) {
        QCoro::connect(bobSaver.save(std::move(receipt), std::nullopt), &savedLoop, [&](QString path) {
            saved = std::move(path);
            savedLoop.quit();
        });
    });
    report.add(compare(
        "lan_200MiB_direct", idleKib,
        [&] {
            saved.clear();
            QCoro::waitFor(
                sendOverLan(aliceFiles, &aliceLan,
                            LanPeer{QHostAddress::LocalHost, bobLan.tcpPort(), bob.session.userId, bobKey},
                            file, alice.session.userId, aliceKey, bobKey));
            if (saved.isEmpty())
                savedLoop.exec();
            require(QFileInfo(saved).size() == fileSize, "LAN file not saved");
        },
        [&] { copyThroughSocket(file); }));
    bobLan.stop();
}

} // namespace parlo::bench
