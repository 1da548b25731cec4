// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace parlo::cli {

// One result as a script reads it (a JSON object) and as a person reads it.
struct Record {
    nlohmann::ordered_json json;
    QString text;
};

// Writes results to standard output, one a line, flushed at once so that a reader
// sees each as it comes: compact JSON with `--json`, readable text otherwise.
class Printer {
public:
    explicit Printer(bool json) : _json(json) {}

    void print(const Record &record) const;

private:
    bool _json;
};

// One line on standard error.
void printError(const QString &message);

} // namespace parlo::cli
