#pragma once

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>
#include <vector>

// Loopback servers that fail a client in one particular way.
enum class Peer {
    ClosedPort,   // nothing listens: the connection is refused
    UntrustedTls, // a TLS server whose certificate no one vouches for
    NeverAccepts, // the accept queue is full: connection attempts hang
    NeverReads,   // accepts, but reads nothing: uploads stall
    NeverAnswers, // reads the request and stays silent
};
Q_DECLARE_METATYPE(Peer)

class PeerServer {
public:
    explicit PeerServer(Peer peer) : _peer(peer)
    {
        if (peer == Peer::UntrustedTls) {
            auto tls = std::make_unique<QSslServer>();
            tls->setSslConfiguration(untrustedConfiguration());
            _server = std::move(tls);
        } else {
            _server = std::make_unique<QTcpServer>();
        }
        if (peer == Peer::NeverAccepts)
            _server->setListenBacklogSize(0);
        _server->listen(QHostAddress::LocalHost, 0);
        _port = _server->serverPort();
        switch (peer) {
        case Peer::ClosedPort:
            _server->close();
            break;
        case Peer::NeverAccepts:
            // Fill the queue so that later handshakes get no answer.
            for (int i = 0; i < 2; ++i) {
                _fillers.push_back(std::make_unique<QTcpSocket>());
                _fillers.back()->connectToHost(QHostAddress::LocalHost, _port);
            }
            _fillers.front()->waitForConnected(1000);
            break;
        case Peer::NeverReads:
        case Peer::NeverAnswers:
            QObject::connect(_server.get(), &QTcpServer::newConnection, _server.get(), [this] {
                while (QTcpSocket *socket = _server->nextPendingConnection()) {
                    if (_peer == Peer::NeverReads)
                        socket->setReadBufferSize(1);
                    else
                        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                         [socket] { socket->readAll(); });
                }
            });
            break;
        case Peer::UntrustedTls:
            break;
        }
    }

    // A hanging connection is only known to stand after the TLS handshake.
    QUrl url() const
    {
        const bool tls = _peer == Peer::UntrustedTls || _peer == Peer::NeverAccepts;
        return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(tls ? "https" : "http").arg(_port));
    }

private:
    static QSslConfiguration untrustedConfiguration()
    {
        const QString folder = QStringLiteral(PARLO_NETWORK_TEST_DATA);
        QFile cert(folder + "/untrusted-cert.pem");
        QFile key(folder + "/untrusted-key.pem");
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
        configuration.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
        return configuration;
    }

    Peer _peer;
    std::unique_ptr<QTcpServer> _server;
    quint16 _port = 0;
    std::vector<std::unique_ptr<QTcpSocket>> _fillers;
};
