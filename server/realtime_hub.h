#pragma once

#include "router.h"

#include <QObject>

class QAbstractHttpServer;
class QWebSocket;

namespace parlo {

class ConnectionRegistry;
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
    // Closes every connection of the user (the account is going away).
    void disconnectUser(qint64 userId);

private:
    void _accept();
    void _admit(QWebSocket *socket);
    void _closed(QWebSocket *socket);
    void _announce(qint64 userId, bool online);

    QAbstractHttpServer &_server;
    Router::Authenticator _authenticate;
    ConnectionRegistry &_registry;
    Friends &_friends;
    Database &_db;
};

} // namespace parlo
