// SPDX-License-Identifier: GPL-3.0-or-later
#include "help_text.h"

#include "network/api_client.h"

namespace parlo::cli {

namespace {

// Lines of at most 80 columns, indented.
QString wrapped(const QString &text, int indent)
{
    // Greedy wrapping: a word starts a new line when indent, line, one space and the word together
    // pass 80 columns. With indent 6, a 70-column line plus a 4-letter word is 81, so the word
    // wraps.
    const QString margin(indent, u' ');
    QString result;
    QString line;
    // Splitting on spaces with SkipEmptyParts collapses runs of spaces; a newline inside the text
    // is not a break point.
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // A single word longer than the room left sits alone on its own line, unbroken.
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > 80) {
            result += margin + line + u'\n';
            line.clear();
        }
        line += line.isEmpty() ? word : u' ' + word;
    }
    if (!line.isEmpty())
        result += margin + line + u'\n';
    return result;
}

QString entry(const QString &term, const QString &text)
{
    // Puts the term on its own line at two spaces and the wrapped text below it at six.
    return QStringLiteral("  %1\n").arg(term) + wrapped(text, 6);
}

} // namespace

QString programHelp()
{
    QString help =
        QStringLiteral("Usage: parlo-cli [OPTIONS] COMMAND [ARGUMENTS]\n"
                       "\n"
                       "The Parlo client on the command line: the same accounts, end-to-end encryption,\n"
                       "requests and local network transfers as the app.\n"
                       "\n"
                       "Options (before the command):\n");
    help += entry(QStringLiteral("--server URL"),
                  QStringLiteral("server base URL (default %1)").arg(ApiClient::defaultBaseUrl().toString()));
    help +=
        entry(QStringLiteral("--profile DIR"),
              QStringLiteral("keep this installation's settings and session in DIR instead of the per-user "
                             "store; created when missing. Each profile is an installation of its own, with "
                             "its own device id."));
    help += entry(QStringLiteral("--json"),
                  QStringLiteral("print each result as one compact JSON object a line"));
    help += entry(QStringLiteral("--lan-broadcast ADDRESS:PORT"),
                  QStringLiteral("where LAN announcements go (default 255.255.255.255:43210); for tests on "
                                 "one machine, e.g. 127.255.255.255:PORT"));
    help += entry(QStringLiteral("--help"), QStringLiteral("this text; COMMAND --help describes a command"));
    help += QStringLiteral("\nCommands:\n");
    // The command list follows the order of commands(), each with its usage line and summary.
    for (const Command &command : commands())
        help += entry(usageLine(command), command.summary);
    help += QStringLiteral(
        "\nPasswords are read from the first line of standard input, never from an argument.\n"
        "Exit status: 0 success; 1 failure, with the reason on standard error; 2 usage error.\n");
    return help;
}

QString commandHelp(const Command &command)
{
    QString help = QStringLiteral("Usage: parlo-cli [OPTIONS] %1\n\n").arg(usageLine(command));
    // Summary and description are wrapped together as one paragraph with no indent.
    help += wrapped(command.summary + u' ' + command.description, 0);
    if (!command.syntax.options.isEmpty()) {
        help += QStringLiteral("\nOptions:\n");
        for (const OptionSyntax &option : command.syntax.options) {
            // A flag shows only its name; an option with a value shows the value name after it.
            const QString term =
                option.valueName.isEmpty() ? option.name : option.name + u' ' + option.valueName;
            help += entry(term, option.help);
        }
    }
    return help;
}

} // namespace parlo::cli
