// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/lan_service.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <stdexcept>

namespace parlo::cli {

// A command line that does not fit the grammar: exit status 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The options before the command.
struct GlobalOptions {
    QUrl server;                    // the built-in server unless given
    std::optional<QString> profile; // preferences folder instead of the per-user store
    bool json = false;
    LanEndpoint lan; // where LAN announcements go
    bool help = false;
};

// What a value must be; checked before the command runs.
enum class ValueKind {
    Text,
    NonBlank,       // not only white space
    PositiveNumber, // a whole number from 1
    Seconds,        // a number from 0, fractions allowed, at most 24 days
};

struct OptionSyntax {
    QString name;      // "--device"
    QString valueName; // "ID"; empty for a flag
    QString help;
    ValueKind kind = ValueKind::Text;
};

struct ArgumentSyntax {
    ArgumentSyntax(const char *name, ValueKind kind = ValueKind::Text)
        : name(QString::fromUtf8(name)), kind(kind)
    {
    }

    QString name; // "PEER"; an optional one in brackets: "[NAME]"
    ValueKind kind;

    bool optional() const { return name.startsWith(u'['); }
};

// What one command accepts after its name.
struct CommandSyntax {
    QList<ArgumentSyntax> arguments;
    QList<OptionSyntax> options;
};

// A command's arguments as given, checked against its syntax.
class Arguments {
public:
    QStringList positional;

    bool flag(const QString &name) const { return _flags.contains(name); }
    std::optional<QString> value(const QString &name) const;
    // Values of the kinds checked when the arguments were read.
    std::optional<qint64> number(const QString &option) const;
    std::optional<double> seconds(const QString &option) const;
    qint64 number(qsizetype position) const { return positional.at(position).toLongLong(); }
    bool help = false;

private:
    friend Arguments parseArguments(const CommandSyntax &syntax, const QStringList &words);
    QSet<QString> _flags;
    QHash<QString, QString> _values;
};

struct CommandLine {
    GlobalOptions global;
    QString command;  // empty when none was given
    QStringList rest; // the words after the command
};

// Splits off the global options and the command name. Raises UsageError.
CommandLine parseCommandLine(const QStringList &words);
// Raises UsageError.
Arguments parseArguments(const CommandSyntax &syntax, const QStringList &words);

} // namespace parlo::cli
