// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/account_folder.h"

#include <QDir>

namespace parlo {

// For example, folder "/data" and account 7 give "/data/accounts/7".
QString accountFolder(const StorageLocation &location, qint64 accountId)
{
    return QDir(location.folder).filePath(QStringLiteral("accounts/%1").arg(accountId));
}

void removeAccountFolder(const StorageLocation &location, qint64 accountId)
{
    // The result is not checked: a folder left partly removed raises nothing.
    QDir(accountFolder(location, accountId)).removeRecursively();
}

QString partialDownloadsFolder(const StorageLocation &location, qint64 accountId)
{
    // Without a cache folder this falls back to "cache" under the main folder, so account 7 gives
    // "<folder>/cache/downloads/7".
    const QString cache = location.cacheFolder.isEmpty()
                              ? QDir(location.folder).filePath(QStringLiteral("cache"))
                              : location.cacheFolder;
    return QDir(cache).filePath(QStringLiteral("downloads/%1").arg(accountId));
}

} // namespace parlo
