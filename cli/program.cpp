// SPDX-License-Identifier: GPL-3.0-or-later
#include "program.h"

#include "commands.h"
#include "help_text.h"
#include "platform/storage_error.h"
#include "printer.h"
#include "state/app_state.h"
#include "utils/errors.h"

#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <cstdio>

namespace parlo::cli {

namespace {

using namespace std::chrono_literals;

enum ExitStatus { success = 0, failure = 1, usage = 2 };

void printHelp(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int usageFailure(const QString &message)
{
    printError(QStringLiteral("parlo-cli: %1\nTry 'parlo-cli --help'.").arg(message));
    return usage;
}

StorageLocation storageFor(const GlobalOptions &global)
{
    // Without --profile the per-user store is used; a profile's folder, parents included, is made
    // here before AppState opens it.
    if (!global.profile)
        return StorageLocation::userDefault();
    StorageLocation profile = StorageLocation::profile(*global.profile);
    // mkpath also succeeds when the folder already exists; a failure throws, and runParsed reports
    // it as status 1.
    if (!QDir().mkpath(profile.folder))
        throw StorageError(QStringLiteral("无法创建配置目录“%1”").arg(profile.folder));
    return profile;
}

// A rejected token signs out in the background; the stored session is gone before the program is.
QCoro::Task<> settleSignOut(const AppState *state)
{
    // Polls every 20 ms for up to 5 s while the session is expired yet still signed in; on timeout
    // the program just goes on.
    const QDeadlineTimer deadline(5000);
    while (state->sessionExpired() && state->signedIn() && !deadline.hasExpired())
        co_await QCoro::sleepFor(20ms);
}

QCoro::Task<> runCommand(AppState *state, const Command *command, CommandContext context)
{
    // Settings load for every command; only commands that need a session restore one, and without
    // one run is never called.
    co_await state->loadSettings();
    if (command->needsSession) {
        const bool restored = co_await state->restoreSession();
        if (!restored)
            throw ApiException(QStringLiteral("未登录"));
    }
    co_await command->run(std::move(context));
}

QCoro::Task<int> runParsed(CommandLine line, const Command *command, Arguments arguments)
{
    const Printer out(line.global.json);
    std::unique_ptr<AppState> state;
    std::exception_ptr failed;
    try {
        // LAN settings reach AppState only when the command uses LAN for these arguments.
        AppStateOptions options{.serverBaseUrl = line.global.server,
                                .lan = command->usesLan(arguments) ? std::optional(line.global.lan)
                                                                   : std::nullopt,
                                .realtime = command->realtime};
        state = std::make_unique<AppState>(storageFor(line.global), std::move(options));
        // Built apart: g++ 12 destroys a coroutine argument built in the call twice.
        CommandContext context{state.get(), &out, std::move(arguments)};
        co_await runCommand(state.get(), command, std::move(context));
    } catch (const UsageError &error) {
        // A UsageError raised while the command runs also exits with status 2.
        co_return usageFailure(QString::fromUtf8(error.what()));
    } catch (...) {
        // Kept rather than handled here because co_await cannot appear inside a catch block.
        failed = std::current_exception();
    }
    if (!failed)
        co_return success;
    // State is null if building it failed, as when the profile folder cannot be made.
    if (state)
        co_await settleSignOut(state.get());
    printError(friendlyError(failed));
    co_return failure;
}

} // namespace

QCoro::Task<int> runProgram(QStringList words)
{
    CommandLine line;
    const Command *command = nullptr;
    Arguments arguments;
    try {
        line = parseCommandLine(words);
        // --help alone needs no command and prints the program help.
        if (line.command.isEmpty() && !line.global.help)
            throw UsageError(QStringLiteral("no command given"));
        if (!line.command.isEmpty()) {
            command = findCommand(line.command);
            if (!command)
                throw UsageError(QStringLiteral("unknown command \"%1\"").arg(line.command));
            // Under --help arguments are not parsed, so a command's help shows even when its
            // arguments would not parse.
            if (!line.global.help)
                arguments = parseArguments(command->syntax, line.rest);
        }
    } catch (const UsageError &error) {
        co_return usageFailure(QString::fromUtf8(error.what()));
    }
    if (!command) {
        printHelp(programHelp());
        co_return success;
    }
    // Either help form ends with status 0 and runs nothing.
    if (line.global.help || arguments.help) {
        printHelp(commandHelp(*command));
        co_return success;
    }
    co_return co_await runParsed(std::move(line), command, std::move(arguments));
}

} // namespace parlo::cli
