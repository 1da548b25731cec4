// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "network/api_client.h"

#include <algorithm>
#include <cmath>

namespace parlo::cli {

namespace {

// "--name=value" or "--name value"; advances `i` past what it used.
struct Word {
    QString name;
    std::optional<QString> inlineValue;
};

Word splitWord(const QString &word)
{
    const qsizetype equals = word.indexOf(u'=');
    if (!word.startsWith(QLatin1String("--")) || equals < 0)
        return {word, std::nullopt};
    return {word.left(equals), word.mid(equals + 1)};
}

// Without an inline value the next word is taken whatever it looks like, so "--profile --json"
// sets the profile to "--json"; `i` then points at the consumed word and the caller's loop steps
// past it.
QString takeValue(const Word &word, const QStringList &words, qsizetype &i)
{
    if (word.inlineValue)
        return *word.inlineValue;
    if (i + 1 >= words.size())
        throw UsageError(QStringLiteral("%1 needs a value").arg(word.name));
    return words.at(++i);
}

QUrl serverUrl(const QString &text)
{
    // The text must parse, use http or https, and name a host; a bare "host:port" without a scheme
    // fails the scheme test.
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty())
        throw UsageError(QStringLiteral("--server needs an http or https URL, not \"%1\"").arg(text));
    return url;
}

LanEndpoint lanEndpoint(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    const QHostAddress address(text.left(colon));
    bool numeric = false;
    const uint port = text.mid(colon + 1).toUInt(&numeric);
    // Port 0 and values above 65535 are refused before the narrowing to quint16.
    if (colon < 0 || address.protocol() != QAbstractSocket::IPv4Protocol || !numeric || port == 0 ||
        port > 65535)
        throw UsageError(QStringLiteral("--lan-broadcast needs an IPv4 ADDRESS:PORT, not \"%1\"").arg(text));
    return {address, quint16(port)};
}

void check(ValueKind kind, const QString &what, const QString &value)
{
    bool ok = true;
    switch (kind) {
    case ValueKind::Text:
        return;
    case ValueKind::NonBlank:
        if (value.trimmed().isEmpty())
            throw UsageError(QStringLiteral("%1 is empty").arg(what));
        return;
    case ValueKind::PositiveNumber:
        // "0" parses to 0 and "abc" fails to parse; both are refused.
        if (value.toLongLong(&ok) < 1 || !ok)
            throw UsageError(QStringLiteral("%1 needs a whole number from 1, not \"%2\"").arg(what, value));
        return;
    case ValueKind::Seconds: {
        const double seconds = value.toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 24 * 24 * 3600)
            throw UsageError(QStringLiteral("%1 needs a number of seconds, not \"%2\"").arg(what, value));
        return;
    }
    }
}

} // namespace

// Global options are read only before the command: the first word that does not start with "-"
// ends them and becomes the command.
CommandLine parseCommandLine(const QStringList &words)
{
    CommandLine line;
    // The default is set first so a later --server replaces it.
    line.global.server = ApiClient::defaultBaseUrl();
    qsizetype i = 0;
    for (; i < words.size(); ++i) {
        const Word word = splitWord(words.at(i));
        if (!word.name.startsWith(u'-'))
            break;
        if (word.name == QLatin1String("--server"))
            line.global.server = serverUrl(takeValue(word, words, i));
        else if (word.name == QLatin1String("--profile"))
            line.global.profile = takeValue(word, words, i);
        else if (word.name == QLatin1String("--lan-broadcast"))
            line.global.lan = lanEndpoint(takeValue(word, words, i));
        else if (word.name == QLatin1String("--json") && !word.inlineValue)
            line.global.json = true;
        else if ((word.name == QLatin1String("--help") || word.name == QLatin1String("-h")) &&
                 !word.inlineValue)
            line.global.help = true;
        else
            throw UsageError(QStringLiteral("unknown option %1").arg(words.at(i)));
    }
    // Checked after the loop because "--profile=" yields an empty value rather than a missing one.
    if (line.global.profile && line.global.profile->isEmpty())
        throw UsageError(QStringLiteral("--profile needs a folder"));
    // With no word left, `command` stays empty and `rest` empty.
    if (i < words.size()) {
        line.command = words.at(i);
        line.rest = words.mid(i + 1);
    }
    return line;
}

Arguments parseArguments(const CommandSyntax &syntax, const QStringList &words)
{
    Arguments parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &text = words.at(i);
        // A lone "-" and every word after "--" count as positional, not as options.
        if (optionsEnded || !text.startsWith(u'-') || text == QLatin1String("-")) {
            parsed.positional << text;
            continue;
        }
        if (text == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const Word word = splitWord(text);
        // --help is accepted anywhere among the arguments, whatever the command declares.
        if ((word.name == QLatin1String("--help") || word.name == QLatin1String("-h")) && !word.inlineValue) {
            parsed.help = true;
            continue;
        }
        const auto option = std::find_if(syntax.options.cbegin(), syntax.options.cend(),
                                         [&](const OptionSyntax &o) { return o.name == word.name; });
        if (option == syntax.options.cend())
            throw UsageError(QStringLiteral("unknown option %1").arg(text));
        if (option->valueName.isEmpty()) {
            if (word.inlineValue)
                throw UsageError(QStringLiteral("%1 takes no value").arg(word.name));
            // A repeated flag is stored once; a repeated valued option keeps its last value
            // because the hash insert replaces it.
            parsed._flags.insert(word.name);
        } else {
            const QString value = takeValue(word, words, i);
            check(option->kind, option->name, value);
            parsed._values.insert(word.name, value);
        }
    }
    // Returning here lets "COMMAND --help" succeed without the required arguments.
    if (parsed.help)
        return parsed;
    const auto required = std::count_if(syntax.arguments.cbegin(), syntax.arguments.cend(),
                                        [](const ArgumentSyntax &a) { return !a.optional(); });
    // The missing argument is named by position: for PEER TEXT given one word, the message says
    // "missing TEXT". This relies on required arguments preceding optional ones.
    if (parsed.positional.size() < required)
        throw UsageError(
            QStringLiteral("missing %1").arg(syntax.arguments.at(parsed.positional.size()).name));
    if (parsed.positional.size() > syntax.arguments.size())
        throw UsageError(
            QStringLiteral("unexpected argument \"%1\"").arg(parsed.positional.at(syntax.arguments.size())));
    // Each positional word is checked against the kind of the argument in its position.
    for (qsizetype i = 0; i < parsed.positional.size(); ++i)
        check(syntax.arguments.at(i).kind, syntax.arguments.at(i).name, parsed.positional.at(i));
    return parsed;
}

std::optional<QString> Arguments::value(const QString &name) const
{
    const auto found = _values.constFind(name);
    if (found == _values.cend())
        return std::nullopt;
    return *found;
}

// Converts without checking; it relies on parseArguments having checked the option against its
// declared kind.
std::optional<qint64> Arguments::number(const QString &option) const
{
    const std::optional<QString> text = value(option);
    return text ? std::optional(text->toLongLong()) : std::nullopt;
}

std::optional<double> Arguments::seconds(const QString &option) const
{
    const std::optional<QString> text = value(option);
    return text ? std::optional(text->toDouble()) : std::nullopt;
}

} // namespace parlo::cli
