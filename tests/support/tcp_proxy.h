// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A loopback TCP proxy in front of a server that a test can cut off: while cut, every
// connection through it is dropped and new ones are closed at once, as a network that
// went away; the server itself runs on for everyone else.

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

namespace parlo::test {

class TcpProxy {
public:
    explicit TcpProxy(quint16 targetPort) : _targetPort(targetPort)
    {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *client = _server.nextPendingConnection())
                _accept(client);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }

    void cut()
    {
        _cut = true;
        for (QTcpSocket *socket : _server.findChildren<QTcpSocket *>())
            socket->abort();
    }
    void restore() { _cut = false; }
    // Every later request's bytes pass through `rewrite` on their way to the server.
    using Pass = std::function<QByteArray(QByteArray)>;
    void setRewrite(Pass rewrite) { _rewrite = std::move(rewrite); }

private:
    void _accept(QTcpSocket *client)
    {
        if (_cut) {
            client->abort();
            client->deleteLater();
            return;
        }
        auto *upstream = new QTcpSocket(&_server);
        const Pass asIs = [](QByteArray bytes) { return bytes; };
        const Pass toServer = _rewrite ? _rewrite : asIs;
        _pipe(client, upstream, toServer);
        _pipe(upstream, client, asIs);
        // Written while it connects, it sends once connected.
        upstream->connectToHost(QHostAddress::LocalHost, _targetPort);
        upstream->write(toServer(client->readAll()));
    }

    // Bytes from `from` go on to `to`; the end of either ends both.
    static void _pipe(QTcpSocket *from, QTcpSocket *to, Pass pass)
    {
        const QPointer<QTcpSocket> peer(to);
        QObject::connect(from, &QTcpSocket::readyRead, from, [from, peer, pass] {
            if (peer)
                peer->write(pass(from->readAll()));
        });
        const auto end = [from, peer] {
            if (peer)
                peer->disconnectFromHost();
            from->deleteLater();
        };
        QObject::connect(from, &QTcpSocket::disconnected, from, end);
        QObject::connect(from, &QTcpSocket::errorOccurred, from, end);
    }

    quint16 _targetPort;
    QTcpServer _server;
    bool _cut = false;
    Pass _rewrite;
};

} // namespace parlo::test
