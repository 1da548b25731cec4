// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace parlo::platform {

OpenResult launchDefaultProgram(const QString &absolutePath)
{
    // The desktop tells only whether a program took the file.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath)))
        return {OpenResult::Outcome::NoProgram, {}};
    return {OpenResult::Outcome::Opened, {}};
}

} // namespace parlo::platform
