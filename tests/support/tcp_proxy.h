// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A loopback TCP proxy in front of a server that a test can cut off: while cut, every
// connection through it is dropped and new ones are closed at once, as a network that
// went away; the server itself runs on for everyone else. It can also hold back what the
// server sends and then hand it all over at once, as a network that stalled and caught up.

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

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

    // Everything the clients sent through the proxy so far.
    const QByteArray &sent() const { return _sent; }

    // The server's bytes wait in the proxy until `release`.
    void hold() { _held = true; }
    void release()
    {
        _held = false;
        for (const auto &[from, to] : _fromServer) {
            if (from && to)
                to->write(from->readAll());
        }
    }

private:
    void _accept(QTcpSocket *client)
    {
        if (_cut) {
            client->abort();
            client->deleteLater();
            return;
        }
        auto *upstream = new QTcpSocket(&_server);
        _pipe(client, upstream, nullptr, &_sent);
        _pipe(upstream, client, &_held, nullptr);
        _fromServer.append(qMakePair(QPointer<QTcpSocket>(upstream), QPointer<QTcpSocket>(client)));
        // Written while it connects, it sends once connected.
        upstream->connectToHost(QHostAddress::LocalHost, _targetPort);
        const QByteArray early = client->readAll();
        _sent += early;
        upstream->write(early);
    }

    // Bytes from `from` go on to `to`, unless `held` says to keep them, and onto `record`;
    // the end of either ends both.
    static void _pipe(QTcpSocket *from, QTcpSocket *to, const bool *held, QByteArray *record)
    {
        const QPointer<QTcpSocket> peer(to);
        QObject::connect(from, &QTcpSocket::readyRead, from, [from, peer, held, record] {
            if (!peer || (held && *held))
                return;
            const QByteArray bytes = from->readAll();
            if (record)
                *record += bytes;
            peer->write(bytes);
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
    bool _held = false;
    QByteArray _sent;
    QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> _fromServer;
};

} // namespace parlo::test
