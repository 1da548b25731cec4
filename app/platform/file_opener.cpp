// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_opener.h"

#include <QFileInfo>

namespace parlo::platform {

OpenResult openWithDefaultProgram(const QString &path)
{
    const QFileInfo info(path);
    // Missing and unreadable files are reported here, before any launcher is called, so these two
    // outcomes come out the same whichever launcher is built.
    if (!info.exists())
        return {OpenResult::Outcome::NotFound, {}};
    if (!info.isReadable())
        return {OpenResult::Outcome::PermissionDenied, {}};
    return launchDefaultProgram(info.absoluteFilePath());
}

} // namespace parlo::platform
