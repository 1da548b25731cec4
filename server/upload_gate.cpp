// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload_gate.h"

#include "body_limit.h"
#include "connection_timer.h"
#include "request_head.h"
#include "upload_receiver.h"

#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>

namespace parlo {

namespace {
constexpr qint64 maxHead = 64 * 1024;
constexpr int acceptRetryMs = 250;
// A connection over a cap is told the server is busy, and when to come back.
constexpr char busyAnswer[] = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\n"
                              "Content-Length: 0\r\nConnection: close\r\n\r\n";
// How long a refused connection may stay for its answer to be read.
constexpr int refusalLingerMs = 2000;
} // namespace

UploadGate::UploadGate(const Router &router, const QString &stagingDir, const ConnectionLimits &limits)
    : _router(router), _staging(stagingDir), _limits(limits),
      _caps(limits.maxConnections, limits.maxConnectionsPerAddress)
{
    // Accepting pauses when it fails for want of descriptors; it must come
    // back once connections have closed.
    connect(this, &QTcpServer::acceptError, this,
            [this] { QTimer::singleShot(acceptRetryMs, this, &QTcpServer::resumeAccepting); });
    // Whatever a stopped run left half received is of no use.
    if (_staging.exists() && !_staging.removeRecursively())
        throw std::runtime_error("cannot clear the upload staging folder");
    if (!_staging.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot create the upload staging folder");
}

void UploadGate::addRoute(const QString &path, Route route)
{
    _routes.insert(path, std::move(route));
}

void UploadGate::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    if (!_caps.admit(*socket)) {
        _refuse(socket);
        return;
    }
    new ConnectionTimer(*socket, _limits);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _inspect(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// The peer closes once it has the answer. Until then what it sends is read and dropped:
// closing over unread bytes would reset the connection under the answer.
void UploadGate::_refuse(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(refusalLingerMs, socket, &QObject::deleteLater);
    socket->write(busyAnswer);
}

void UploadGate::_inspect(QTcpSocket *socket)
{
    const QByteArray start = socket->peek(maxHead);
    const auto head = parseRequestHead(start);
    if (!head) {
        if (start.size() >= maxHead)
            socket->abort();
        return;
    }
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->disconnect(socket);
    const bool upgrade = head->header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    auto *timer = socket->findChild<ConnectionTimer *>();
    if (upgrade)
        timer->upgraded();
    else
        timer->headReceived();
    const auto route = _routes.constFind(head->path);
    if (head->method == "POST" && route != _routes.constEnd()) {
        new UploadReceiver(*socket, *head, route->maxSize, route->store, _router, _staging);
        return;
    }
    if (!upgrade && (new BodyLimit(*socket, *head))->refused()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    // The HTTP server reads the request from the start; tell it bytes are waiting.
    addPendingConnection(socket);
    QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
}

} // namespace parlo
