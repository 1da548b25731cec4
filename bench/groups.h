// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report.h"

#include <QStringList>

// Each group measures one area; `args` are the words after the group's name.
namespace parlo::bench {

struct Group {
    const char *name;
    const char *summary;
    void (*run)(Report &report, const QStringList &args);
};

} // namespace parlo::bench
