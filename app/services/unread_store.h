// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/storage_location.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace parlo {

// When each conversation with a friend was last seen on this installation: the
// time of its newest message then, per peer. One file per account in the
// profile's folder. Unreadable or unwritable files lose only the marks.
class UnreadStore {
public:
    UnreadStore(const StorageLocation &location, qint64 userId);

    // False until the account's marks were first written here.
    bool exists() const;
    QHash<qint64, QDateTime> load() const;
    void save(const QHash<qint64, QDateTime> &seen) const;

private:
    QString _path;
};

} // namespace parlo
