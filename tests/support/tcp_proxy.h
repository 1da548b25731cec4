// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A loopback TCP proxy in front of a server that a test can cut off: while cut, every
// connection through it is dropped and new ones are closed at once, as a network that
// went away; the server itself runs on for everyone else. It counts what the server
// sends, and can hide range requests from it, as a server that knows none.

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

    // Passes on `bytes` more from the server, then ends that connection and is cut, as a
    // network that went away at that point.
    void cutAfter(qint64 bytes) { _cutAfter = _fromServer + bytes; }

    // Bytes from the server to its clients since the last reset.
    qint64 bytesFromServer() const { return _fromServer; }
    void resetCount() { _fromServer = 0; }
    // Renames the Range header of requests, so that the server answers them whole.
    void hideRanges() { _hideRanges = true; }

private:
    void _accept(QTcpSocket *client)
    {
        if (_cut) {
            client->abort();
            client->deleteLater();
            return;
        }
        auto *upstream = new QTcpSocket(&_server);
        _pipe(client, upstream, nullptr);
        _pipe(upstream, client, &_fromServer);
        // Written while it connects, it sends once connected.
        upstream->connectToHost(QHostAddress::LocalHost, _targetPort);
        upstream->write(_request(client->readAll()));
    }

    QByteArray _request(QByteArray bytes) const
    {
        return _hideRanges ? bytes.replace("\r\nRange:", "\r\nX-Hidden-Range:") : bytes;
    }

    // Bytes from `from` go on to `to`, counted when `count` is given; the end of either ends both.
    void _pipe(QTcpSocket *from, QTcpSocket *to, qint64 *count)
    {
        const QPointer<QTcpSocket> peer(to);
        QObject::connect(from, &QTcpSocket::readyRead, from, [this, from, peer, count] {
            QByteArray bytes = from->readAll();
            const bool cutting = count && _cutAfter >= 0 && *count + bytes.size() >= _cutAfter;
            if (cutting)
                bytes.truncate(_cutAfter - *count);
            if (count)
                *count += bytes.size();
            if (peer)
                peer->write(count ? bytes : _request(bytes));
            if (cutting) {
                // What was passed on still arrives; nothing after it.
                _cutAfter = -1;
                _cut = true;
                from->abort();
                if (peer)
                    peer->disconnectFromHost();
            }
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
    bool _hideRanges = false;
    qint64 _fromServer = 0;
    qint64 _cutAfter = -1; // none
};

} // namespace parlo::test
