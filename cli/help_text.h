// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands.h"

#include <QString>

namespace parlo::cli {

// `parlo-cli --help`: the global options and every command.
QString programHelp();
// `parlo-cli COMMAND --help`.
QString commandHelp(const Command &command);

} // namespace parlo::cli
