// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "connection_caps.h"
#include "connection_limits.h"
#include "reply.h"

#include <QDir>
#include <QHash>
#include <QTcpServer>
#include <functional>

class QTemporaryFile;

namespace parlo {

class Router;

// The listening socket in front of the HTTP server. It reads the head of
// each new connection's request: uploads are received here and streamed to
// disk; every other connection goes on to the HTTP server with a cap on its
// body. It also bounds how many connections are open, answering those over a
// cap with 503, and how long a slow peer may hold one.
class UploadGate final : public QTcpServer {
    Q_OBJECT
public:
    struct Route {
        // Keeps the received content (moves it away) and answers.
        using StoreFn = std::function<Reply(qint64 userId, QTemporaryFile &content)>;
        qint64 maxSize;
        StoreFn store;
    };

    UploadGate(const Router &router, const QString &stagingDir, const ConnectionLimits &limits);

    // Uploads are POSTs of multipart/form-data with the part "file".
    void addRoute(const QString &path, Route route);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void _refuse(QTcpSocket *socket);
    void _inspect(QTcpSocket *socket);

    const Router &_router;
    QDir _staging;
    ConnectionLimits _limits;
    QHash<QString, Route> _routes;
    ConnectionCaps _caps;
};

} // namespace parlo
