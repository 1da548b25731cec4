// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace parlo::platform {

// How handing a file to its default program went.
struct OpenResult {
    enum class Outcome { Opened, NoProgram, NotFound, PermissionDenied, Failed };
    Outcome outcome;
    // The system's words for Failed.
    QString message;
};

// Opens the file at `path` with the program the system has for its kind.
OpenResult openWithDefaultProgram(const QString &path);

// The system's part of it, for a file known to exist and to be readable.
OpenResult launchDefaultProgram(const QString &absolutePath);

} // namespace parlo::platform
