// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "router.h"

namespace parlo {

class Database;

// The signed-in user's own profile: nickname and user name.
class Profile final {
public:
    explicit Profile(Database &db) : _db(db) {}

    void addRoutes(Router &router);

private:
    Reply _get(const Call &call);
    Reply _update(const Call &call);

    Database &_db;
};

} // namespace parlo
