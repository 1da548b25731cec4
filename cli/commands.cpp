// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include <algorithm>

namespace parlo::cli {

bool Command::usesLan(const Arguments &arguments) const
{
    const QString lan = QStringLiteral("--lan");
    return arguments.flag(lan) || arguments.value(lan).has_value();
}

const QList<Command> &commands()
{
    // Built once, on first use, in group order; pointers returned by findCommand therefore stay
    // valid for the rest of the program.
    static const QList<Command> all = accountCommands() + chatCommands() + listenCommands();
    return all;
}

const Command *findCommand(const QString &name)
{
    const QList<Command> &all = commands();
    const auto found =
        std::find_if(all.cbegin(), all.cend(), [&](const Command &c) { return c.name == name; });
    return found == all.cend() ? nullptr : &*found;
}

QString usageLine(const Command &command)
{
    // Positional names come first, then each option in brackets, with its value name when it takes
    // one.
    QStringList words{command.name};
    for (const ArgumentSyntax &argument : command.syntax.arguments)
        words << argument.name;
    for (const OptionSyntax &option : command.syntax.options)
        words << (option.valueName.isEmpty() ? QStringLiteral("[%1]").arg(option.name)
                                             : QStringLiteral("[%1 %2]").arg(option.name, option.valueName));
    return words.join(u' ');
}

} // namespace parlo::cli
