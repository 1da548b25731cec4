// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "connection_registry.h"
#include "router.h"

#include <QObject>
#include <QUrl>
#include <optional>

class QAbstractHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QWebSocket;

namespace parlo {

class Database;
class Friends;

// The "/ws" endpoint: admits WebSockets that carry a valid token, records the
// device, and tells friends when a user comes online or goes offline.
class RealtimeHub final : public QObject {
    Q_OBJECT
public:
    RealtimeHub(QAbstractHttpServer &server, Router::Authenticator authenticate, ConnectionRegistry &registry,
                Friends &friends, Database &db);

    void addRoutes(Router &router);
    // Answers an upgrade without a valid token with 401, as any request without a
    // session is answered; one left unanswered goes on to be upgraded.
    void refuseUnauthorized(const QHttpServerRequest &request, QHttpServerResponder &responder) const;
    // Closes every connection of the user (the account is going away).
    void disconnectUser(qint64 userId);

private:
    void _accept();
    void _admit(QWebSocket *socket);
    // The device a connection announces; nothing when its id is unfit to keep.
    static std::optional<DeviceInfo> _deviceOf(const QUrl &url);
    void _remember(qint64 userId, const DeviceInfo &device);
    void _closed(QWebSocket *socket);
    void _announce(qint64 userId, bool online);

    QAbstractHttpServer &_server;
    Router::Authenticator _authenticate;
    ConnectionRegistry &_registry;
    Friends &_friends;
    Database &_db;
};

} // namespace parlo
