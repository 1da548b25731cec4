// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command_line.h"
#include "printer.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace parlo {
class AppState;
}

namespace parlo::cli {

// What a command runs with. The application state outlives every command.
struct CommandContext {
    AppState *state;
    const Printer *out;
    Arguments arguments;
};

using CommandHandler = QCoro::Task<> (*)(CommandContext context);

struct Command {
    QString name;
    CommandSyntax syntax;
    QString summary;
    QString description;
    bool needsSession = true; // signed out: fails with "未登录"
    bool realtime = false;    // keeps the real-time channel open like the app
    CommandHandler run = nullptr;

    // The LAN service runs only for a command that was asked to use it.
    bool usesLan(const Arguments &arguments) const;
};

// Every command, in the order the help lists them.
const QList<Command> &commands();
const Command *findCommand(const QString &name);

// "send PEER TEXT [--burn] [--device ID]"
QString usageLine(const Command &command);

// The commands of each group, for the table.
QList<Command> accountCommands();
QList<Command> chatCommands();
QList<Command> listenCommands();

} // namespace parlo::cli
