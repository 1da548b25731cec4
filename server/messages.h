// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "router.h"

#include <nlohmann/json.hpp>

namespace parlo {

class ConnectionRegistry;
class Database;
class Files;
class Friends;

// Sending, listing, recalling and burning messages, and pushing each stored
// message and recall to the connections that should see it.
class Messages final {
public:
    static constexpr int maxPage = 100;
    // A text is sealed and in Base64, about 48 KiB of typed text at most; a
    // file message holds its name. Keeps a full page of history small.
    static constexpr qsizetype maxContent = 64 * 1024;
    // File id, wrapped key, name and size.
    static constexpr qsizetype maxMetadata = 8 * 1024;

    Messages(Database &db, const Friends &friends, const Files &files, const ConnectionRegistry &registry)
        : _db(db), _friends(friends), _files(files), _registry(registry)
    {
    }

    void addRoutes(Router &router);

private:
    Reply _send(const Call &call);
    Reply _history(const Call &call);
    Reply _recall(const Call &call);
    Reply _burn(const Call &call);

    nlohmann::json _record(qint64 messageId);
    // The message's sender and receiver; 404 unless the caller is one of them.
    std::pair<qint64, qint64> _partiesFor(qint64 messageId, qint64 callerId);
    void _push(const std::string &type, const nlohmann::json &message, const QString &skipSenderDevice);

    Database &_db;
    const Friends &_friends;
    const Files &_files;
    const ConnectionRegistry &_registry;
};

} // namespace parlo
