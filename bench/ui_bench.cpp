// SPDX-License-Identifier: GPL-3.0-or-later
// The UI figures: the app's first frame and resident size against a bare Qt Quick
// Controls window, opening a chat against fetching and decrypting its history
// without a view, sending a file from a chat against curl posting it, opening a
// chat of pictures against fetching and decoding them without a view, and flicking a
// long chat and opening a long conversation list against bare lists of the same texts. Windows run offscreen
// with the software renderer, in programs of their own (parlo-bench-app, parlo-bench-bare) started beside
// this one.

#include "groups.h"
#include "ui_seed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace parlo::bench {
namespace {

void require(bool condition, const QString &what)
{
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString sibling(const char *program)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(program));
}

// A window program's output: milliseconds from start to its "frame" line, and the
// values of its other lines by their first word (the median of a word's values).
struct WindowRun {
    double frameMs = 0;
    QHash<QString, double> values;
};

WindowRun runWindow(const char *program, const QStringList &args, const QString &home, bool drawsFrame = true)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    WindowRun run;
    QElapsedTimer clock;
    clock.start();
    process.start(sibling(program), args);
    require(process.waitForStarted(10000), QStringLiteral("%1 did not start").arg(QLatin1String(program)));
    QHash<QString, std::vector<double>> seen;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (!process.canReadLine() && !process.waitForReadyRead(120000) && !process.canReadLine())
            break;
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line == QLatin1String("frame") && run.frameMs == 0)
                run.frameMs = double(clock.nsecsElapsed()) / 1e6;
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 2)
                seen[words[0]].push_back(words[1].toDouble());
        }
    }
    process.waitForFinished(30000);
    require(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QStringLiteral("%1 failed").arg(QLatin1String(program)));
    require(!drawsFrame || run.frameMs > 0, QStringLiteral("%1 drew no frame").arg(QLatin1String(program)));
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        run.values.insert(it.key(), median(it.value()));
    return run;
}

// `size` bytes that no step on the way can compress, written through to the disk.
void writeRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly), QStringLiteral("cannot write %1").arg(path));
    QRandomGenerator random(11);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        require(file.write(block) == block.size(), QStringLiteral("cannot write %1").arg(path));
    }
    // On disk before the timing starts: its write-back would otherwise run during the sends.
    require(file.flush() && ::fsync(file.handle()) == 0, QStringLiteral("cannot write %1").arg(path));
}

// A folder in memory for the server's data when there is room for it: fifteen 200 MiB
// uploads on disk set off its write-back at moments of their own, and that, not the
// sending, would decide the send figure, ours and curl's alike. None: the default folder.
std::unique_ptr<QTemporaryDir> serverFolderInMemory()
{
    const QString memory = QStringLiteral("/dev/shm");
    const QStorageInfo storage(memory);
    if (!storage.isValid() || storage.bytesAvailable() < (qint64(6) << 30))
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(memory + QStringLiteral("/parlo-bench-XXXXXX"));
    return folder->isValid() ? std::move(folder) : nullptr;
}

} // namespace

// `args` name the lines to measure; none: all of them.
void runUiBench(Report &report, const QStringList &args)
{
    const auto wanted = [&args](const char *line) {
        return args.isEmpty() || args.contains(QLatin1String(line));
    };
    QTemporaryDir home;
    require(home.isValid(), QStringLiteral("no temporary folder"));

    // Interleaved, the first place swapping each round; a warm-up run of each first.
    constexpr int rounds = 7;
    std::vector<double> app;
    std::vector<double> bare;
    std::vector<double> bareRss;
    // The bare window's size is also the idle memory's reference.
    const bool startup = wanted("startup_first_frame") || wanted("idle_rss_signed_in");
    if (startup) {
        runWindow("parlo-bench-app", {QStringLiteral("startup")}, home.path());
        runWindow("parlo-bench-bare", {}, home.path());
    }
    for (int round = 0; startup && round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                app.push_back(runWindow("parlo-bench-app", {QStringLiteral("startup")}, home.path()).frameMs);
            } else {
                const WindowRun run = runWindow("parlo-bench-bare", {}, home.path());
                bare.push_back(run.frameMs);
                bareRss.push_back(run.values.value(QStringLiteral("rss")));
            }
        }
    }
    if (wanted("startup_first_frame"))
        report.add({"startup_first_frame", median(app), median(bare), "ms"});

    UiSeed seed;
    const QTemporaryDir profile;
    seed.profile = profile.path();
    if (wanted("scroll_chat_1000"))
        seed.longMessages = 1000;
    const std::unique_ptr<QTemporaryDir> serverData = serverFolderInMemory();
    test::ServerProcess server(seed.invites(), serverData ? serverData->path() : QString());
    seed.fill(server);
    const QStringList signedIn{QStringLiteral("--server"), seed.url.toString(), QStringLiteral("--profile"),
                               seed.profile};

    if (wanted("open_chat_100")) {
        const WindowRun chat = runWindow("parlo-bench-app",
                                         QStringList{QStringLiteral("open-chat"), QStringLiteral("--peer-id"),
                                                     QString::number(seed.shortPeerId),
                                                     QStringLiteral("--peer-key"), seed.shortPeerKey} +
                                             signedIn,
                                         home.path(), false);
        std::printf("open_chat_100 decrypted_before_frame=%.3f ms\n",
                    chat.values.value(QStringLiteral("decrypted")));
        // Against the floor: a frame before the fetch and one after it, with nothing in the
        // window; below this no view can go.
        std::printf("open_chat_100 fetch_and_decrypt=%.3f ms\n",
                    chat.values.value(QStringLiteral("reference")));
        report.add({"open_chat_100", chat.values.value(QStringLiteral("ours")),
                    chat.values.value(QStringLiteral("floor")), "ms (median of 5, reference: the floor)"});
    }

    if (wanted("scroll_chat_1000")) {
        const WindowRun scroll = runWindow(
            "parlo-bench-app",
            QStringList{QStringLiteral("scroll-chat"), QStringLiteral("--peer-id"),
                        QString::number(seed.longPeerId), QStringLiteral("--peer-key"), seed.longPeerKey,
                        QStringLiteral("--rows"), QString::number(seed.longMessages)} +
                signedIn,
            home.path(), false);
        report.add({"scroll_chat_1000", scroll.values.value(QStringLiteral("ours")),
                    scroll.values.value(QStringLiteral("reference")),
                    "ms (95th percentile of the frames of a flick, median of 5)"});
    }

    if (wanted("open_home_1000")) {
        // A server of its own: a thousand friends would change what the other lines measure.
        UiSeed crowd;
        crowd.friends = 1000;
        crowd.busyMessages = 1;
        crowd.shortMessages = 1;
        crowd.pictures = 0;
        const QTemporaryDir crowdProfile;
        crowd.profile = crowdProfile.path();
        test::ServerProcess crowdServer(crowd.invites());
        crowd.fill(crowdServer);
        const WindowRun list = runWindow("parlo-bench-app",
                                         {QStringLiteral("open-home"), QStringLiteral("--rows"),
                                          QString::number(crowd.friends), QStringLiteral("--server"),
                                          crowd.url.toString(), QStringLiteral("--profile"), crowd.profile},
                                         home.path(), false);
        report.add({"open_home_1000", list.values.value(QStringLiteral("ours")),
                    list.values.value(QStringLiteral("reference")), "ms (median of 5)"});
    }

    if (wanted("send_file_200MiB_from_disk")) {
        QTemporaryDir files;
        require(files.isValid(), QStringLiteral("no temporary folder"));
        const QString big = files.filePath(QStringLiteral("video.mp4"));
        writeRandomFile(big, 200LL * 1024 * 1024);
        const WindowRun send =
            runWindow("parlo-bench-app",
                      QStringList{QStringLiteral("send-file"), QStringLiteral("--peer-id"),
                                  QString::number(seed.shortPeerId), QStringLiteral("--peer-key"),
                                  seed.shortPeerKey, QStringLiteral("--file"), big} +
                          signedIn,
                      home.path(), false);
        const double aboveIdleMib =
            (send.values.value(QStringLiteral("peak")) - send.values.value(QStringLiteral("idle"))) / 1024.0;
        std::printf("send_file_200MiB_from_disk peak_rss_above_idle=%.1f MiB (goal <= 300.0)\n",
                    aboveIdleMib);
        report.add({"send_file_200MiB_from_disk", send.values.value(QStringLiteral("ours")),
                    send.values.value(QStringLiteral("reference")), "ms (median of 7, reference: curl -F)"});
    }

    if (wanted("open_chat_20_pictures")) {
        const WindowRun pictures =
            runWindow("parlo-bench-app",
                      QStringList{QStringLiteral("open-pictures"), QStringLiteral("--peer-id"),
                                  QString::number(seed.picturePeerId), QStringLiteral("--peer-key"),
                                  seed.picturePeerKey} +
                          signedIn,
                      home.path(), false);
        report.add({"open_chat_20_pictures", pictures.values.value(QStringLiteral("ours")),
                    pictures.values.value(QStringLiteral("reference")), "ms (median of 3)"});
    }

    if (!wanted("idle_rss_signed_in"))
        return;
    const WindowRun idle =
        runWindow("parlo-bench-app",
                  QStringList{QStringLiteral("idle-rss"), QStringLiteral("--peer"), seed.busyPeerName,
                              QStringLiteral("--rows"), QString::number(seed.friends)} +
                      signedIn,
                  home.path(), false);
    report.add({"idle_rss_signed_in", idle.values.value(QStringLiteral("rss")) / 1024.0,
                median(bareRss) / 1024.0, "MiB (200 conversations, a chat of 1000 messages open)"});
}

} // namespace parlo::bench
