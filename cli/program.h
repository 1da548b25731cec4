// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace parlo::cli {

// Runs one command line (without the program name); the exit status: 0 success,
// 1 failure (its message on standard error), 2 usage error.
QCoro::Task<int> runProgram(QStringList words);

} // namespace parlo::cli
