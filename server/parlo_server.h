// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "accounts.h"
#include "avatars.h"
#include "connection_registry.h"
#include "conversations.h"
#include "database.h"
#include "files.h"
#include "friends.h"
#include "invite_codes.h"
#include "messages.h"
#include "profile.h"
#include "realtime_hub.h"
#include "router.h"
#include "upload_gate.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QString>

namespace parlo {

// The whole server: storage under one data folder, the REST routes and the
// WebSocket hub, wired together.
class ParloServer final {
public:
    ParloServer(const QString &dataDir, const ConnectionLimits &limits);

    // Returns the port it listens on, or 0 when it could not listen.
    quint16 listen(const QHostAddress &address, quint16 port);
    InviteCodes &inviteCodes() { return _invites; }

private:
    Reply _deleteAccount(const Call &call);

    Database _db;
    ConnectionRegistry _registry;
    InviteCodes _invites;
    Accounts _accounts;
    Profile _profile;
    Friends _friends;
    Files _files;
    Avatars _avatars;
    Messages _messages;
    Conversations _conversations;
    Router _router;
    QHttpServer _http;
    UploadGate *_gate; // owned by _http once bound
    RealtimeHub _hub;
};

} // namespace parlo
