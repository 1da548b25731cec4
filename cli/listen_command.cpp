// SPDX-License-Identifier: GPL-3.0-or-later
// `listen`: the real-time channel as the app holds it, printed as it happens.

#include "commands.h"
#include "platform/signal_watcher.h"
#include "records.h"
#include "state/app_state.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QTimer>

namespace parlo::cli {

namespace {

using namespace std::chrono_literals;

Record eventRecord(const QString &type, const nlohmann::json &data)
{
    nlohmann::ordered_json json;
    json["event"] = type.toStdString();
    json["data"] = data;
    // The text form dumps `data` as compact JSON so each event stays on one line.
    return {json, QStringLiteral("event %1 %2").arg(type, QString::fromStdString(data.dump()))};
}

Record chatEventRecord(qint64 peerId)
{
    nlohmann::ordered_json json;
    // The peer id is printed as given, including -1 when every conversation changed.
    json["chatEvent"] = peerId;
    return {json, QStringLiteral("chat event %1").arg(peerId)};
}

Record lanPortRecord(quint16 port)
{
    nlohmann::ordered_json json;
    json["lanPort"] = port;
    return {json, QStringLiteral("LAN transfers on TCP port %1").arg(port)};
}

// List refreshes that events started finish before the program goes.
QCoro::Task<> settle(const AppState *state)
{
    // Polls every 20 ms while the state is loading, but gives up after 3000 ms so a refresh that
    // never finishes cannot hold the program open.
    const QDeadlineTimer deadline(3000);
    while (state->loading() && !deadline.hasExpired())
        co_await QCoro::sleepFor(20ms);
}

QCoro::Task<> listen(CommandContext context)
{
    AppState *state = context.state;
    const Printer *out = context.out;
    // Lives as long as the program: a second signal while it exits (a terminal's Ctrl-C
    // reaches the whole process group) finds the handler still in place.
    auto *stop = new SignalWatcher(QCoreApplication::instance());
    // The timer is started only with --for, and the seconds are truncated to whole milliseconds:
    // 1.5 gives 1500 ms.
    QTimer limit;
    limit.setSingleShot(true);
    if (const std::optional<double> seconds = context.arguments.seconds(QStringLiteral("--for"))) {
        // The timeout emits the same stopRequested as a signal, so --for and SIGINT or SIGTERM
        // leave by the same path.
        QObject::connect(&limit, &QTimer::timeout, stop, &SignalWatcher::stopRequested);
        limit.start(std::chrono::milliseconds(qint64(*seconds * 1000)));
    }

    // Every print connection below uses this object as context, so they are cut when the coroutine
    // frame is destroyed and nothing prints after listen returns.
    const QObject printing; // ends the printing when this command ends
    QObject::connect(
        &state->realtime(), &RealtimeLink::eventReceived, &printing,
        [out](const QString &type, const nlohmann::json &data) { out->print(eventRecord(type, data)); });
    QObject::connect(state, &AppState::chatEvents, &printing,
                     [out](qint64 peerId) { out->print(chatEventRecord(peerId)); });
    QObject::connect(state, &AppState::lanFileSaved, &printing,
                     [out](const QString &path) { out->print(pathRecord(QStringLiteral("lanFile"), path)); });
    QObject::connect(state, &AppState::lanFileFailed, &printing, [out](const QString &notice) {
        nlohmann::ordered_json json;
        json["lanFileError"] = notice.toStdString();
        out->print({json, notice});
    });

    // The LAN service starts with the session, before this command runs.
    if (context.arguments.flag(QStringLiteral("--lan"))) {
        // A port of 0 counts as not listening; the error goes to standard error and the command
        // keeps listening without LAN.
        if (state->lan() && state->lan()->tcpPort() != 0)
            out->print(lanPortRecord(state->lan()->tcpPort()));
        else
            printError(QStringLiteral("parlo-cli: the LAN service could not start; listening without it"));
    }

    // Suspends until a signal or the --for timer asks to stop, then lets started refreshes settle.
    co_await qCoro(stop, &SignalWatcher::stopRequested);
    co_await settle(state);
}

} // namespace

QList<Command> listenCommands()
{
    // needsSession and realtime are both true, so listen runs only when signed in and with the
    // real-time channel open.
    return {
        {"listen",
         {{},
          {{"--lan", {}, "also run the LAN service: receive files sent straight over the local network"},
           {"--for", "SECONDS", "stop after SECONDS", ValueKind::Seconds}}},
         "Stay connected and print real-time events.",
         "Connects the real-time channel like the app (and reconnects like it after a loss). Prints "
         "{\"event\":TYPE,\"data\":DATA} for each event and {\"chatEvent\":PEER_ID} for each change of a "
         "conversation (-1: all of them). With --lan, prints {\"lanPort\":N} once the LAN service "
         "receives transfers, {\"lanFile\":PATH} for each file received and saved, and "
         "{\"lanFileError\":TEXT} for a friend's file that could not be saved (it then comes through the "
         "server). Ends on SIGINT or SIGTERM, or after --for SECONDS.",
         true,
         true,
         &listen},
    };
}

} // namespace parlo::cli
