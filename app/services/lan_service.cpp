// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/lan_service.h"

#include "models/record_reader.h"
#include "utils/json_text.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUnhandledException>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace parlo {

namespace {

// Runs the client's side of the local network. start binds a UDP socket on the endpoint port,
// listens for TCP on a port the system picks, and broadcasts an announcement every three seconds.
// Each announcement from another user id is confirmed with the server before that user enters
// _peers, with at most one confirmation per id in flight. Incoming connections are admitted under
// a total limit and a per-address limit, then handed to LanTransferReceiver, whose receipts reach
// the file handler. sendFile runs as a free coroutine on copies of its inputs: it connects,
// demands a key proof, streams the header and body, then waits for the saved word.
constexpr std::chrono::seconds announceInterval{3};
// Datagrams are read up to 64 KiB each.
constexpr qint64 maxDatagramBytes = 64 * 1024;
// A new body piece is requested only while less than 1 MiB is queued in the socket.
constexpr qint64 writeChunkBytes = qint64(1) << 20;
// Caps the reply line to a key challenge.
constexpr qsizetype maxProofLineBytes = 1024;
// Waits are sliced this short so that a closed connection is noticed within 200 ms.
constexpr std::chrono::milliseconds closeCheckInterval{200};

// Announcements stay on the local network.
void limitToLocalNetwork(const QUdpSocket &socket)
{
    // A TTL of 1 makes routers drop these datagrams instead of forwarding them.
    const int ttl = 1;
    ::setsockopt(socket.socketDescriptor(), IPPROTO_IP, IP_TTL, reinterpret_cast<const char *>(&ttl),
                 sizeof ttl);
}

QByteArray compact(const nlohmann::ordered_json &object)
{
    // The result carries no line feed; sendFile appends one to the header.
    return QByteArray::fromStdString(object.dump());
}

void requireConnected(const QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        throw LanTransferFailed("LAN peer closed the connection");
}

// One line from the peer, without its line feed; none when the connection ends, the line
// grows too long or nothing comes before the deadline.
QCoro::Task<std::optional<QByteArray>> readLine(QTcpSocket *socket, std::chrono::milliseconds timeout)
{
    // The deadline covers the whole line, not each wait.
    const QDeadlineTimer deadline(timeout);
    QByteArray line;
    while (!line.contains('\n')) {
        // The size is checked once per round. For example, 1025 bytes with no line feed end the
        // read on the next pass.
        if (line.size() > maxProofLineBytes || deadline.hasExpired())
            co_return std::nullopt;
        // Bytes already buffered are still read after the peer closes, and the read stops only
        // once none are left.
        if (socket->bytesAvailable() == 0 && socket->state() != QAbstractSocket::ConnectedState)
            co_return std::nullopt;
        // In short steps: the wait does not end when the peer closes the connection.
        co_await qCoro(*socket).waitForReadyRead(
            std::min(std::chrono::milliseconds(deadline.remainingTime()), closeCheckInterval));
        line += socket->readAll();
    }
    // Anything after the first line feed is discarded along with it.
    co_return line.first(line.indexOf('\n'));
}

// Has the peer prove that it holds the key confirmed for it before anything of the file leaves.
QCoro::Task<> requireProof(QTcpSocket *socket, LanKeyProof keyProof, LanPeer peer,
                           std::chrono::milliseconds timeout)
{
    LanKeyProof::Challenge challenge;
    try {
        // A peer without IPv4 or with an unusable key is reported as unproven, like a wrong proof.
        challenge = keyProof.challenge(peer.userId, peer.publicKey, peer.address, peer.tcpPort);
    } catch (const std::exception &) {
        throw LanPeerUnproven();
    }
    // The challenge is the first thing written, before any header.
    socket->write(challenge.line);
    const std::optional<QByteArray> answer = co_await readLine(socket, timeout);
    if (!answer || !LanKeyProof::accepts(*answer, challenge.expectedProof))
        throw LanPeerUnproven();
}

// Writes the header, then the body as its source makes it: the next piece is made while
// the socket sends the one before, and no more than a piece waits in the socket. Fails once
// the peer has taken nothing for `stallTimeout`.
QCoro::Task<> writeTransfer(QTcpSocket *socket, QByteArray headerLine, std::unique_ptr<UploadSource> body,
                            std::chrono::milliseconds stallTimeout)
{
    socket->write(headerLine);
    QDeadlineTimer stalled(stallTimeout);
    // The first piece is requested before the loop, so the source makes it while the header is
    // sent.
    QFuture<QByteArray> coming = body->next();
    bool ended = false;
    while (!ended || socket->bytesToWrite() > 0) {
        // A piece is fetched only if the source has not ended and under writeChunkBytes is
        // waiting; otherwise the loop waits for the socket to send.
        if (!ended && socket->bytesToWrite() < writeChunkBytes) {
            QByteArray piece;
            try {
                piece = co_await coming;
            } catch (const QUnhandledException &unhandled) {
                // A worker's own exception arrives wrapped.
                if (unhandled.exception())
                    std::rethrow_exception(unhandled.exception());
                throw;
            }
            // The wait for the source may be long, so the connection is checked again before
            // writing.
            requireConnected(*socket);
            ended = piece.isEmpty();
            if (!ended) {
                // The next piece is requested before this one is written, so the source and the
                // socket work at the same time.
                coming = body->next();
                socket->write(piece);
            }
            continue;
        }
        const qint64 waiting = socket->bytesToWrite();
        // Each wait lasts at most one second, or stallTimeout if that is shorter.
        co_await qCoro(*socket).waitForBytesWritten(std::min(std::chrono::milliseconds{1000}, stallTimeout));
        requireConnected(*socket);
        // Any drop in queued bytes counts as progress and restarts the stall deadline. Only a
        // deadline that expires with no progress fails the send.
        if (socket->bytesToWrite() < waiting)
            stalled.setRemainingTime(stallTimeout);
        else if (stalled.hasExpired())
            throw LanTransferFailed("LAN peer takes nothing");
    }
}

bool isSavedWord(const QByteArray &line)
{
    const nlohmann::json word = parseJson(std::string_view(line.constData(), size_t(line.size())));
    // Text that does not parse, or has any other type, is not the saved word.
    return word.is_object() && word.value("type", nlohmann::json()) == "parlo_saved";
}

QCoro::Task<> sendTransfer(LanPeer peer, LanKeyProof keyProof, LanLimits limits, QByteArray headerLine,
                           std::unique_ptr<UploadSource> body)
{
    // The socket lives in this coroutine frame, so the send needs nothing from the service.
    QTcpSocket socket;
    socket.connectToHost(peer.address, peer.tcpPort);
    // Until connected or refused, or a peer that does not answer has had its time.
    const QDeadlineTimer connecting(limits.stallTimeout);
    // Waits on each state change, with whatever connect time remains.
    while (socket.state() != QAbstractSocket::ConnectedState &&
           socket.state() != QAbstractSocket::UnconnectedState && !connecting.hasExpired())
        co_await qCoro(&socket, &QAbstractSocket::stateChanged,
                       std::chrono::milliseconds(connecting.remainingTime()));
    // A refused connection, or one still pending at the deadline, fails here.
    requireConnected(socket);
    // The key must be proven before the header goes out.
    co_await requireProof(&socket, std::move(keyProof), std::move(peer), limits.proofTimeout);
    co_await writeTransfer(&socket, std::move(headerLine), std::move(body), limits.stallTimeout);
    // A peer that proved its key knows the exchange, and says when the file is on its disk.
    const std::optional<QByteArray> word = co_await readLine(&socket, limits.stallTimeout);
    // The connection is dropped whatever the reply was.
    socket.abort();
    if (!word || !isSavedWord(*word))
        throw LanTransferFailed("LAN peer did not save the file");
}

} // namespace

nlohmann::ordered_json lanTransferHeader(qint64 senderId, const QString &senderPublicKey,
                                         const QString &fileName, qint64 size,
                                         const QString &encryptedFileKey)
{
    nlohmann::ordered_json header;
    // The keys are inserted in the receiver's expected order, and ordered_json keeps that order
    // when dumped.
    header["senderId"] = senderId;
    header["senderPub"] = senderPublicKey.toStdString();
    header["fileName"] = fileName.toStdString();
    header["size"] = size;
    header["encryptedFileKey"] = encryptedFileKey.toStdString();
    return header;
}

LanService::LanService(ApiClient &api, qint64 ownUserId, KeyPairData ownKeys, LanEndpoint endpoint,
                       LanLimits limits, QObject *parent)
    : QObject(parent), _api(&api), _ownUserId(ownUserId), _endpoint(std::move(endpoint)), _limits(limits),
      _keyProof(ownUserId, std::move(ownKeys))
{
}

LanService::~LanService() = default;

QCoro::Task<> LanService::start()
{
    // The TCP server starts before announcing, because an announcement needs _tcpPort.
    _startUdp();
    _startTcpServer();
    _startAnnounce();
    co_return;
}

void LanService::_startUdp()
{
    // The socket is deleted if the bind fails, so _udp stays null.
    auto *udp = new QUdpSocket(this);
    if (!udp->bind(QHostAddress::AnyIPv4, _endpoint.port,
                   QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        const QString reason = udp->errorString();
        delete udp;
        throw std::runtime_error("LAN datagram socket: " + reason.toStdString());
    }
    limitToLocalNetwork(*udp);
    connect(udp, &QUdpSocket::readyRead, this, &LanService::_handleDatagram);
    _udp = udp;
}

void LanService::_startTcpServer()
{
    auto *tcp = new QTcpServer(this);
    // Port 0 lets the system pick a free port; serverPort reports it after listen.
    if (!tcp->listen(QHostAddress::AnyIPv4, 0)) {
        const QString reason = tcp->errorString();
        delete tcp;
        throw std::runtime_error("LAN transfer server: " + reason.toStdString());
    }
    connect(tcp, &QTcpServer::newConnection, this, &LanService::_handleTcpConnection);
    _tcp = tcp;
    _tcpPort = tcp->serverPort();
}

void LanService::_startAnnounce()
{
    _announceTimer = new QTimer(this);
    _announceTimer->setInterval(announceInterval);
    connect(_announceTimer, &QTimer::timeout, this, &LanService::_announce);
    _announceTimer->start();
    // The first announcement goes out at once rather than after the first interval.
    _announce();
}

void LanService::stop()
{
    // Each member is nulled as it is deleted. Together with _tcpPort reset to 0, this makes
    // _announce, _handleDatagram and _handleTcpConnection do nothing afterwards.
    delete std::exchange(_announceTimer, nullptr);
    delete std::exchange(_udp, nullptr);
    delete std::exchange(_tcp, nullptr);
    _tcpPort = 0;
}

std::optional<LanPeer> LanService::peerFor(qint64 userId) const
{
    if (const auto found = _peers.constFind(userId); found != _peers.cend())
        return *found;
    return std::nullopt;
}

void LanService::_announce()
{
    // Nothing is sent before the TCP port is known or after stop.
    if (!_udp || _tcpPort == 0)
        return;
    nlohmann::ordered_json announcement;
    announcement["type"] = "parlo_announce";
    announcement["userId"] = _ownUserId;
    announcement["tcpPort"] = _tcpPort;
    // The datagram goes to the endpoint's broadcast address, on the same port this service binds.
    _udp->writeDatagram(compact(announcement), _endpoint.broadcastAddress, _endpoint.port);
}

void LanService::_handleDatagram()
{
    // Every pending datagram is drained in one call, since readyRead may cover several.
    while (_udp && _udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _udp->receiveDatagram(maxDatagramBytes);
        // The parser refuses ill-formed UTF-8; anything unreadable is dropped.
        const QByteArray payload = datagram.data();
        const nlohmann::json message =
            parseJson(std::string_view(payload.constData(), size_t(payload.size())));
        if (!message.is_object() || message.value("type", nlohmann::json()) != "parlo_announce")
            continue;
        const auto userId = message.find("userId");
        const auto tcpPort = message.find("tcpPort");
        // tcpPort must be an unsigned integer no larger than 65535. For example, 70000 or -1 drops
        // the datagram.
        if (userId == message.end() || !userId->is_number_integer() || tcpPort == message.end() ||
            !tcpPort->is_number_unsigned() || tcpPort->get<std::uint64_t>() > 65535)
            continue;
        // Own announcements, and those of the account's other devices: those go through the server.
        if (userId->get<qint64>() == _ownUserId)
            continue;
        // The returned task is not awaited; each confirmation runs on its own.
        _verifyAndAdd(userId->get<qint64>(), datagram.senderAddress(),
                      quint16(tcpPort->get<std::uint64_t>()));
    }
}

QCoro::Task<> LanService::_verifyAndAdd(qint64 userId, QHostAddress address, quint16 tcpPort)
{
    // Announcements repeat every few seconds, so one user can announce again while its check is
    // still pending. That repeat is dropped.
    if (_confirming.contains(userId))
        co_return;
    _confirming.insert(userId);
    // The service may be destroyed while the request is awaited; the guard tells.
    const QPointer<LanService> self(this);
    ApiClient *api = _api;
    std::optional<LanPeer> confirmed;
    try {
        ApiClient::QueryItems query;
        query.emplaceBack(QStringLiteral("peerId"), userId);
        const QString path = QStringLiteral("/api/lan/verify");
        const nlohmann::json reply = co_await api->get(path, query);
        const RecordReader r(reply);
        // The reply must carry a username and an idPub, or the check fails. A peer is kept only
        // when the echoed id is the announced one.
        const bool sameUser = r.requiredInteger("peerId") == userId;
        r.requiredText("username");
        const QString publicKey = r.requiredText("idPub");
        if (sameUser)
            confirmed = LanPeer{address, tcpPort, userId, publicKey};
    } catch (const std::exception &) {
        // Refused or unreachable: the table stays as it is.
    }
    // If the service is gone, no member is touched.
    if (!self)
        co_return;
    _confirming.remove(userId);
    // A later confirmation replaces an earlier entry, taking the newer address and port.
    if (confirmed)
        _peers.insert(userId, *confirmed);
}

void LanService::_handleTcpConnection()
{
    // All pending connections are taken. Once stop has run, there is no server and the loop ends.
    while (QTcpSocket *socket = _tcp ? _tcp->nextPendingConnection() : nullptr) {
        const QHostAddress from = socket->peerAddress();
        if (!_admits(from)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The address is counted before its receiver exists. finished decrements the count and
        // removes the entry at zero, so _receiving holds only addresses with transfers under way.
        ++_receiving[from];
        auto *receiver = new LanTransferReceiver(socket, _limits, _keyProof, this);
        connect(receiver, &LanTransferReceiver::finished, this, [this, from] {
            if (--_receiving[from] == 0)
                _receiving.remove(from);
        });
        connect(receiver, &LanTransferReceiver::received, this, [this](LanReceipt receipt) {
            // Receipts are dropped when no handler is set.
            if (_fileHandler)
                _fileHandler(std::move(receipt));
        });
    }
}

// A new transfer needs a free slot, and one its sender's address may still take.
bool LanService::_admits(const QHostAddress &address) const
{
    int total = 0;
    for (const int count : _receiving)
        total += count;
    // For example, with limits of 8 in total and 2 per address, and counts {A:2, B:1}, the total
    // is 3: A is refused and any other address is admitted.
    return total < _limits.maxConnections && _receiving.value(address) < _limits.maxConnectionsPerAddress;
}

QCoro::Task<> LanService::sendFile(LanPeer peer, nlohmann::ordered_json header,
                                   std::unique_ptr<UploadSource> body) const
{
    // Copies of the key proof and limits, plus the header as one line, go to the free coroutine.
    return sendTransfer(std::move(peer), _keyProof, _limits, compact(header) + '\n', std::move(body));
}

} // namespace parlo
