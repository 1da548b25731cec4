// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folders.h"

#include <QStandardPaths>

namespace parlo::platform {

QString preferencesFolder()
{
    // writableLocation gives an empty string when the system has no such location. The config
    // location includes the application's name.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

// Unlike the preferences folder, these are the user's shared folders, not ones set aside for this
// program.
QString downloadFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace parlo::platform
