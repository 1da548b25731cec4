// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Loopback servers that fail a client in one particular way.
enum class Peer {
    ClosedPort,   // nothing listens: the connection is refused
    UntrustedTls, // a TLS server whose certificate no one vouches for
    NeverAccepts, // the accept queue is full: connection attempts hang
    NeverReads,   // accepts, but reads nothing: uploads stall
    NeverAnswers, // reads the request and stays silent
    PlainHttp,    // answers in plain HTTP where TLS is expected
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
        case Peer::PlainHttp:
            QObject::connect(_server.get(), &QTcpServer::newConnection, _server.get(), [this] {
                while (QTcpSocket *socket = _server->nextPendingConnection()) {
                    if (_peer == Peer::NeverReads)
                        socket->setReadBufferSize(1);
                    else
                        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                            socket->readAll();
                            if (_peer == Peer::PlainHttp) {
                                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
                                              "Connection: close\r\n\r\n");
                                socket->disconnectFromHost();
                            }
                        });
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
        const bool tls =
            _peer == Peer::UntrustedTls || _peer == Peer::NeverAccepts || _peer == Peer::PlainHttp;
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

// A loopback HTTP server that answers each request, once it has read it whole, with
// bytes of the test's making: heads that announce too much, bodies that never end,
// bytes that trickle.
class RawHttpPeer {
public:
    using Answer = std::function<void(QTcpSocket &socket)>;

    explicit RawHttpPeer(Answer answer) : _answer(std::move(answer))
    {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (complete(*request)) {
                        request->clear();
                        _answer(*socket);
                    }
                });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }

    // The whole answer at once.
    static Answer fixed(QByteArray bytes)
    {
        return [bytes](QTcpSocket &socket) { socket.write(bytes); };
    }

    // A chunked body of JSON text, 64 MiB long, that never ends: the connection stays open.
    static Answer endless()
    {
        return [](QTcpSocket &socket) {
            socket.write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
            const QByteArray chunk =
                QByteArray::number(1 << 20, 16) + "\r\n" + QByteArray(1 << 20, ' ') + "\r\n";
            for (int i = 0; i < 64; ++i)
                socket.write(chunk);
        };
    }

    // `head` at once, then `body` one byte every `interval`.
    static Answer trickle(QByteArray head, QByteArray body, std::chrono::milliseconds interval)
    {
        return [head, body, interval](QTcpSocket &socket) {
            socket.write(head);
            auto *timer = new QTimer(&socket);
            QObject::connect(timer, &QTimer::timeout, &socket,
                             [&socket, timer, body, sent = qsizetype(0)]() mutable {
                                 socket.write(body.mid(sent++, 1));
                                 if (sent == body.size())
                                     timer->stop();
                             });
            timer->start(interval);
        };
    }

private:
    // The head and as much body as it announces.
    static bool complete(const QByteArray &request)
    {
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        qint64 length = 0;
        for (const QByteArray &line : request.first(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        return request.size() - headEnd - 4 >= length;
    }

    Answer _answer;
    QTcpServer _server;
};

// A loopback server on a thread of its own that answers every request with a chunked
// JSON body without end, written as fast as the client takes it: a client on the same
// thread could never be outrun. Reads and drops what the client sends.
class EndlessPeer {
public:
    EndlessPeer()
    {
        _server.moveToThread(&_thread);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection())
                _serve(socket);
        });
        _thread.start();
        QMetaObject::invokeMethod(
            &_server, [this] { _server.listen(QHostAddress::LocalHost, 0); }, Qt::BlockingQueuedConnection);
    }
    ~EndlessPeer()
    {
        QThread *const here = QThread::currentThread();
        QMetaObject::invokeMethod(
            &_server,
            [this, here] {
                qDeleteAll(_server.findChildren<QTcpSocket *>());
                _server.close();
                _server.moveToThread(here);
            },
            Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    EndlessPeer(const EndlessPeer &) = delete;
    EndlessPeer &operator=(const EndlessPeer &) = delete;

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }
    // Bytes of the answers that the connections took so far.
    qint64 sent() const { return _sent; }
    // Connections that the client has closed.
    int closed() const { return _closed; }

private:
    void _serve(QTcpSocket *socket)
    {
        static const QByteArray chunk =
            QByteArray::number(64 << 10, 16) + "\r\n" + QByteArray(64 << 10, ' ') + "\r\n";
        auto head = std::make_shared<QByteArray>();
        auto answering = std::make_shared<bool>(false);
        const auto pump = [socket] {
            while (socket->bytesToWrite() < (256 << 10))
                socket->write(chunk);
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, answering, pump] {
            const QByteArray bytes = socket->readAll();
            if (*answering)
                return;
            *head += bytes;
            if (!head->contains("\r\n\r\n"))
                return;
            *answering = true;
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
            pump();
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, pump](qint64 bytes) {
            _sent += bytes;
            pump();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            ++_closed;
            socket->deleteLater();
        });
    }

    QThread _thread;
    QTcpServer _server;
    std::atomic<qint64> _sent = 0;
    std::atomic<int> _closed = 0;
};
