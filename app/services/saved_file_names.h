// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace parlo {

// The last component of a file name that came from outside (after the last "/" or
// "\"), or nothing when no system could keep it as it is: empty, "." or "..", holding a
// control character (U+0000 among them) or one of <>:"|?*, ending in a dot or a space,
// or a device name reserved on Windows (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with any
// extension). Such a name would leave its folder, or be saved under another one.
std::optional<QString> safeFileName(const QString &name);

// `path` when nothing exists there, else the first free "name(n).ext" (n from 1 to
// 999; the number goes last for names without a short extension), else "path.1000".
// The extension is looked for in the file-name part only, never in a folder name.
QString uniquePath(const QString &path);

} // namespace parlo
