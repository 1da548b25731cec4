// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "router.h"

#include <QDir>

class QTemporaryFile;

namespace parlo {

class Database;
class UploadGate;

// Encrypted files on disk under server-chosen names, readable by their
// uploader and by both parties of a message that names them.
class Files final {
public:
    // The largest encrypted file: 200 MiB of content plus nonce and tag.
    static constexpr qint64 maxSize = 200 * 1024 * 1024 + 28;

    Files(Database &db, const QString &folder);

    void addRoutes(Router &router, UploadGate &gate);
    bool mayRead(qint64 userId, qint64 fileId) const;
    void removeFilesOf(qint64 userId);

private:
    Reply _store(qint64 userId, QTemporaryFile &content);
    Reply _download(const Call &call);
    void _removeOrphans();
    QString _pathOf(qint64 fileId) const;

    Database &_db;
    QDir _folder;
};

} // namespace parlo
