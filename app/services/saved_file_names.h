#pragma once

#include <QString>
#include <optional>

namespace parlo {

// The last component of a file name that came from outside (after the last "/" or
// "\"), or nothing when that is empty, "." or "..": such a name never leaves its folder.
std::optional<QString> safeFileName(const QString &name);

// `path` when nothing exists there, else the first free "name(n).ext" (n from 1 to
// 999; the number goes last for names without a short extension), else "path.1000".
// The extension is looked for in the file-name part only, never in a folder name.
QString uniquePath(const QString &path);

} // namespace parlo
