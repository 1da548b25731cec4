// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/storage_location.h"

#include <QString>

namespace parlo {

// The folder that holds what one account keeps on this installation (key pins,
// unread marks), so that it can go with the account.
QString accountFolder(const StorageLocation &location, qint64 accountId);
// Removes the folder and all in it, as far as the system lets it.
void removeAccountFolder(const StorageLocation &location, qint64 accountId);
// Where one account's downloads that broke off wait for their next attempt (PartialDownloads).
QString partialDownloadsFolder(const StorageLocation &location, qint64 accountId);

} // namespace parlo
