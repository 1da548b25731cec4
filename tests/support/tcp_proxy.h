// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A loopback TCP proxy in front of a server that a test can cut off: while cut, every
// connection through it is dropped and new ones are closed at once, as a network that
// went away; the server itself runs on for everyone else. It can also hold back what the
// server sends and then hand it all over at once, as a network that stalled and caught up.
// It records what clients send and counts what the server sends, and can rewrite
// requests on their way, for instance to hide ranges from the server, as one that knows none.

#include <QList>
#include <QPair>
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

    // Passes on `bytes` more from the server, then ends that connection and is cut, as a
    // network that went away at that point.
    void cutAfter(qint64 bytes) { _cutAfter = _fromServer + bytes; }

    // Bytes from the server to its clients since the last reset.
    qint64 bytesFromServer() const { return _fromServer; }
    void resetCount() { _fromServer = 0; }
    // Every later request's bytes pass through `rewrite` on their way to the server.
    using Pass = std::function<QByteArray(QByteArray)>;
    void setRewrite(Pass rewrite) { _rewrite = std::move(rewrite); }
    // Renames the Range header of requests, so that the server answers them whole.
    void hideRanges()
    {
        setRewrite([](QByteArray bytes) { return bytes.replace("\r\nRange:", "\r\nX-Hidden-Range:"); });
    }

    // Everything the clients sent through the proxy so far.
    const QByteArray &sent() const { return _sent; }

    // The server's bytes wait in the proxy until `release`.
    void hold() { _held = true; }
    void release()
    {
        _held = false;
        for (const auto &[from, to] : std::as_const(_serverLinks)) {
            if (from)
                _passFromServer(from, to);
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
        _serverLinks.append(qMakePair(QPointer<QTcpSocket>(upstream), QPointer<QTcpSocket>(client)));
        const QPointer<QTcpSocket> server(upstream);
        QObject::connect(client, &QTcpSocket::readyRead, client,
                         [this, client, server] { _passToServer(client, server); });
        const QPointer<QTcpSocket> peer(client);
        QObject::connect(upstream, &QTcpSocket::readyRead, upstream, [this, upstream, peer] {
            if (!_held)
                _passFromServer(upstream, peer);
        });
        _endTogether(client, upstream);
        _endTogether(upstream, client);
        // Written while it connects, it sends once connected.
        upstream->connectToHost(QHostAddress::LocalHost, _targetPort);
        _passToServer(client, server);
    }

    void _passToServer(QTcpSocket *client, QTcpSocket *server)
    {
        QByteArray bytes = client->readAll();
        _sent += bytes;
        if (_rewrite)
            bytes = _rewrite(std::move(bytes));
        if (server)
            server->write(bytes);
    }

    void _passFromServer(QTcpSocket *server, QTcpSocket *client)
    {
        QByteArray bytes = server->readAll();
        const bool cutting = _cutAfter >= 0 && _fromServer + bytes.size() >= _cutAfter;
        if (cutting)
            bytes.truncate(_cutAfter - _fromServer);
        _fromServer += bytes.size();
        if (client)
            client->write(bytes);
        if (cutting) {
            // What was passed on still arrives; nothing after it.
            _cutAfter = -1;
            _cut = true;
            server->abort();
            if (client)
                client->disconnectFromHost();
        }
    }

    // The end of `from` ends `to`.
    static void _endTogether(QTcpSocket *from, QTcpSocket *to)
    {
        const QPointer<QTcpSocket> peer(to);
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
    qint64 _fromServer = 0;
    qint64 _cutAfter = -1; // none
    QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> _serverLinks;
    Pass _rewrite;
};

} // namespace parlo::test
