// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace parlo::cli {

// The first line of standard input without its line ending (LF or CRLF); on a
// terminal it is asked for on standard error and typed without echo.
QString readPassword();

} // namespace parlo::cli
