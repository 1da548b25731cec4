// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer.h"

#include <cstdio>

namespace parlo::cli {

namespace {

void writeLine(std::FILE *stream, const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void Printer::print(const Record &record) const
{
    // dump(-1) gives one unindented line; ensure_ascii is off, so UTF-8 stays as is, and invalid
    // UTF-8 in a string is replaced instead of throwing.
    if (_json)
        writeLine(stdout, QByteArray::fromStdString(
                              record.json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    else
        writeLine(stdout, record.text.toUtf8());
}

void printError(const QString &message)
{
    // Same one-line form and flush as results, but on standard error.
    writeLine(stderr, message.toUtf8());
}

} // namespace parlo::cli
