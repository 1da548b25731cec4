// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "router.h"

#include <QDir>

class QTemporaryFile;

namespace parlo {

class Database;
class Friends;
class UploadGate;

// Profile pictures: PNG, JPEG, GIF or WebP (told by their bytes), shown to
// their owner and the owner's friends.
class Avatars final {
public:
    static constexpr qint64 maxSize = 5 * 1024 * 1024;

    Avatars(Database &db, const Friends &friends, const QString &folder);

    void addRoutes(Router &router, UploadGate &gate);
    void removeAvatarOf(qint64 userId);

private:
    Reply _store(qint64 userId, QTemporaryFile &content);
    Reply _download(const Call &call);

    Database &_db;
    const Friends &_friends;
    QDir _folder;
};

} // namespace parlo
