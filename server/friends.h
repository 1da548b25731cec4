// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "router.h"

#include <QList>

namespace parlo {

class ConnectionRegistry;
class Database;

// Friendships, always held in both directions, and the friend-only LAN check.
class Friends final {
public:
    Friends(Database &db, const ConnectionRegistry &registry) : _db(db), _registry(registry) {}

    void addRoutes(Router &router);
    bool areFriends(qint64 a, qint64 b) const;
    QList<qint64> friendIds(qint64 userId) const;
    // Refuses with "对方不是你的好友" unless `b` is a friend of `a`.
    void requireFriend(qint64 a, qint64 b) const;

private:
    Reply _list(const Call &call);
    Reply _add(const Call &call);
    Reply _remove(const Call &call);
    Reply _lanVerify(const Call &call);

    Database &_db;
    const ConnectionRegistry &_registry;
};

} // namespace parlo
