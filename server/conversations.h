// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "router.h"

namespace parlo {

class ConnectionRegistry;
class Database;

// The conversation list of one device: a row per friend with messages and a
// row per other own device that exchanged messages with this one.
class Conversations final {
public:
    Conversations(Database &db, const ConnectionRegistry &registry) : _db(db), _registry(registry) {}

    void addRoutes(Router &router);

private:
    Reply _list(const Call &call);

    Database &_db;
    const ConnectionRegistry &_registry;
};

} // namespace parlo
