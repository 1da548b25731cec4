// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/storage_location.h"

#include "platform/folders.h"

#include <QDir>
#include <QStandardPaths>

namespace parlo {

StorageLocation StorageLocation::userDefault()
{
    // The system keychain is used with no keychain given, which means the system's own, and the
    // cache goes in the platform's cache location.
    return {platform::preferencesFolder(), true, nullptr,
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation)};
}

StorageLocation StorageLocation::profile(const QString &folder)
{
    // The absolute path does not change if the working folder changes later; the keychain is off,
    // so the key file stays beside the profile.
    return {QDir(folder).absolutePath(), false};
}

} // namespace parlo
