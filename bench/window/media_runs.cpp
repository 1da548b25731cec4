// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_runs.h"

#include "chat_window.h"
#include "launch.h"
#include "models/file_metadata.h"
#include "screens/chat/chat_view_state.h"
#include "state/app_state.h"
#include "window_probe.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdio>

namespace parlo::bench {
namespace {

// Rounds of the pictures run; each has one turn of ours and one of the reference, in alternating
// order.
constexpr int rounds = 3;
// A 200 MiB send varies by a third from one run to the next, curl's as much as ours:
// more rounds, and a first one of each that is not counted.
constexpr int sendRounds = 7;

// The largest resident size since the last reset, in KiB.
long long peakResidentKib()
{
    // A line such as "VmHWM:   123456 kB" gives 123456. Returns 0 when the file cannot be read or
    // has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// From here on the peak counts from the present resident size.
void resetPeakResident()
{
    // Writing "5" here resets the peak. When the file does not open, nothing is reset and the
    // later peak may come from earlier work.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void print(const char *word, double value)
{
    std::printf("%s %.3f\n", word, value);
    std::fflush(stdout);
}

double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// False for a null chat or when the wait for the first history load gives up.
bool opened(ChatViewState *chat)
{
    return chat && waitUntil([chat] { return !chat->history()->initialLoading(); });
}

// The pictures of the chat, each fetched and decoded for its tile.
bool picturesShown(ChatViewState *chat)
{
    // Returns false at the first picture not yet drawn, and also for a chat with no pictures, so
    // waiting on it never passes for an empty chat.
    int pictures = 0;
    for (const Message &m : chat->messages()->messages()) {
        if (m.type != QLatin1String("image"))
            continue;
        if (!chat->pictures()->tile(double(m.id)).value(QStringLiteral("drawn")).toBool())
            return false;
        ++pictures;
    }
    return pictures > 0;
}

// Parameters are taken by value because the coroutine runs past the caller's statement. Walks the
// page in reverse order and counts the pictures that download, decrypt and decode at the tile's
// width.
QCoro::Task<int> fetchAndDecodePictures(const MessagingService *messaging, const FileService *files,
                                        qint64 peerId, QString peerKey, std::optional<QString> deviceId)
{
    const QList<Message> page = co_await messaging->getHistory(peerId, std::nullopt, deviceId);
    int decoded = 0;
    for (auto m = page.crbegin(); m != page.crend(); ++m) {
        const FileMetadata metadata = FileMetadata::read(m->metadata);
        // Skips messages that are not pictures and pictures whose metadata lacks a file id or an
        // encrypted key.
        if (m->type != QLatin1String("image") || !metadata.fileId || !metadata.encryptedFileKey)
            continue;
        const QByteArray bytes =
            co_await files->downloadDecryptedFile(*metadata.encryptedFileKey, *metadata.fileId, peerKey);
        if (!decodePicture(bytes, PictureLoader::tileDecodeWidth).isNull())
            ++decoded;
    }
    co_return decoded;
}

} // namespace

// Returns 1 when there is no session, the chat does not open, the header file cannot be written, a
// send does not add exactly one message, or curl fails or takes over five minutes.
int sendFileRun(QQmlEngine &engine, qint64 peerId, const QString &peerKey, const QString &path)
{
    std::unique_ptr<QObject> holder;
    AppState *state = restoredState(engine, holder);
    if (!state || !state->session())
        return 1;
    QQuickWindow window;
    window.resize(runner::windowSize);
    window.show();
    waitForFrame(&window);
    const OpenedChat chat = openChatView(engine, window, peerId, peerKey);
    if (!opened(chat.state))
        return 1;

    // The same request as the app's: the session's token, to the same endpoint.
    QTemporaryDir scratch;
    // The token goes into an owner-only file that curl reads through "-H @file", which keeps it
    // off curl's argument list.
    QFile header(scratch.filePath(QStringLiteral("header")));
    if (!header.open(QIODevice::WriteOnly) ||
        !header.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return 1;
    header.write("Authorization: Bearer " + state->session()->token.toUtf8() + '\n');
    header.close();
    // -s silences progress, -f turns an HTTP error into a non-zero exit, -o /dev/null drops the
    // reply, and -F uploads PATH as the multipart field "file".
    const QStringList curl{QStringLiteral("-s"),
                           QStringLiteral("-f"),
                           QStringLiteral("-o"),
                           QStringLiteral("/dev/null"),
                           QStringLiteral("-H"),
                           QLatin1Char('@') + header.fileName(),
                           QStringLiteral("-F"),
                           QStringLiteral("file=@") + path,
                           state->serverUrl() + QStringLiteral("/api/files")};

    // "<=" runs sendRounds + 1 rounds: round 0 warms up, and only rounds 1 to 7 are printed.
    for (int round = 0; round <= sendRounds; ++round) {
        const bool counted = round > 0;
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer clock;
            if ((round + turn) % 2 == 0) {
                // The message count before the send checks that the send stored exactly one
                // message.
                const qsizetype before = chat.state->messages()->messages().size();
                // The condition never holds, so this waits only until its limit runs out.
                waitUntil([] { return false; }, 500); // let the last reload's work end
                // The idle size is printed every round, the warm-up included.
                print("idle", double(residentKib()));
                resetPeakResident();
                clock.start();
                QCoro::waitFor(chat.state->uploads()->sendChosenFile(path));
                const double ms = elapsedMs(clock);
                // The peak is read right after the send, before other work can raise it.
                const double peak = double(peakResidentKib());
                if (chat.state->messages()->messages().size() != before + 1)
                    return 1;
                if (counted) {
                    print("peak", peak);
                    print("ours", ms);
                }
            } else {
                QProcess process;
                clock.start();
                process.start(QStringLiteral("curl"), curl);
                // 300000 ms is five minutes; a timeout or a non-zero exit fails the whole run.
                if (!process.waitForFinished(300000) || process.exitCode() != 0)
                    return 1;
                if (counted)
                    print("reference", elapsedMs(clock));
            }
        }
    }
    return 0;
}

// Returns 1 when the state does not restore, the chat or its pictures never show, or the reference
// decodes no picture. Returns 0 otherwise.
int openPicturesRun(QQmlEngine &engine, qint64 peerId, const QString &peerKey)
{
    std::unique_ptr<QObject> holder;
    AppState *state = restoredState(engine, holder);
    if (!state)
        return 1;
    QQuickWindow window;
    window.resize(runner::windowSize);
    window.show();
    waitForFrame(&window);
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer clock;
            clock.start();
            if ((round + turn) % 2 == 0) {
                const OpenedChat chat = openChatView(engine, window, peerId, peerKey);
                // "Ours" runs from opening the view until every picture tile is drawn and one more
                // frame has gone.
                if (!opened(chat.state) || !waitUntil([&chat] { return picturesShown(chat.state); }))
                    return 1;
                waitForFrame(&window);
                print("ours", elapsedMs(clock));
            } else {
                // The reference has no view and no frame: only the history request, the downloads
                // and the decoding.
                const int decoded = QCoro::waitFor(fetchAndDecodePictures(
                    state->messaging(), state->files(), peerId, peerKey, state->deviceId()));
                if (decoded == 0)
                    return 1;
                print("reference", elapsedMs(clock));
            }
        }
    }
    return 0;
}

} // namespace parlo::bench
