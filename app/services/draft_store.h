// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/storage_location.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

namespace parlo {

// An account's unsent texts on this installation, per conversation, in one file of
// the account's folder, sealed like the session's secrets: never readable as they are.
class DraftStore {
public:
    DraftStore(StorageLocation location, qint64 userId);

    // Nothing when there is no file, or one that does not open: only the drafts are lost.
    QCoro::Task<QHash<QString, QString>> load() const;
    // The drafts as `write` stores them; failures raise StorageError.
    QCoro::Task<QString> seal(QHash<QString, QString> drafts) const;
    // No drafts: no file. Failures raise StorageError.
    void write(const QString &sealed) const;
    void remove() const;

private:
    StorageLocation _location;
    QString _path;
};

} // namespace parlo
