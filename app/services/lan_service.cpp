#include "services/lan_service.h"

#include "models/record_reader.h"
#include "utils/errors.h"
#include "utils/json_text.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace parlo {

namespace {

constexpr std::chrono::seconds announceInterval{3};
constexpr qint64 maxDatagramBytes = 64 * 1024;
constexpr qint64 writeChunkBytes = qint64(1) << 20;
constexpr qsizetype maxProofLineBytes = 1024;

// Announcements stay on the local network.
void limitToLocalNetwork(const QUdpSocket &socket)
{
    const int ttl = 1;
    ::setsockopt(socket.socketDescriptor(), IPPROTO_IP, IP_TTL, reinterpret_cast<const char *>(&ttl),
                 sizeof ttl);
}

QByteArray compact(const nlohmann::ordered_json &object)
{
    return QByteArray::fromStdString(object.dump());
}

void requireConnected(const QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        throw NetworkFailure(NetworkFailure::Kind::ConnectionFailed);
}

// Has the peer prove that it holds the key confirmed for it before anything of the file leaves.
QCoro::Task<> requireProof(QTcpSocket *socket, LanKeyProof keyProof, LanPeer peer,
                           std::chrono::milliseconds timeout)
{
    LanKeyProof::Challenge challenge;
    try {
        challenge = keyProof.challenge(peer.userId, peer.publicKey, peer.address, peer.tcpPort);
    } catch (const std::exception &) {
        throw LanPeerUnproven();
    }
    socket->write(challenge.line);
    const QDeadlineTimer deadline(timeout);
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (answer.size() > maxProofLineBytes || deadline.hasExpired())
            throw LanPeerUnproven();
        const bool arrived =
            co_await qCoro(*socket).waitForReadyRead(std::chrono::milliseconds(deadline.remainingTime()));
        if (!arrived)
            throw LanPeerUnproven();
        answer += socket->readAll();
    }
    if (!LanKeyProof::accepts(QByteArrayView(answer).first(answer.indexOf('\n')), challenge.expectedProof))
        throw LanPeerUnproven();
}

QCoro::Task<> sendTransfer(LanPeer peer, LanKeyProof keyProof, std::chrono::milliseconds proofTimeout,
                           QByteArray headerLine, QByteArray encrypted)
{
    QTcpSocket socket;
    socket.connectToHost(peer.address, peer.tcpPort);
    // Until connected or refused; the system's own time-out ends an unanswered attempt.
    while (socket.state() != QAbstractSocket::ConnectedState &&
           socket.state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(&socket, &QAbstractSocket::stateChanged);
    requireConnected(socket);
    co_await requireProof(&socket, std::move(keyProof), std::move(peer), proofTimeout);
    socket.write(headerLine);
    // In pieces, so the socket never holds a second copy of a large file.
    for (qint64 offset = 0; offset < encrypted.size() || socket.bytesToWrite() > 0;) {
        if (offset < encrypted.size() && socket.bytesToWrite() < writeChunkBytes) {
            const qint64 piece = std::min(writeChunkBytes, encrypted.size() - offset);
            socket.write(encrypted.constData() + offset, piece);
            offset += piece;
            continue;
        }
        co_await qCoro(socket).waitForBytesWritten(std::chrono::milliseconds{1000});
        requireConnected(socket);
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(socket).waitForDisconnected(std::chrono::milliseconds{-1});
    if (socket.error() != QAbstractSocket::RemoteHostClosedError &&
        socket.error() != QAbstractSocket::UnknownSocketError)
        throw NetworkFailure(NetworkFailure::Kind::ConnectionFailed);
}

} // namespace

nlohmann::ordered_json lanTransferHeader(qint64 senderId, const QString &senderPublicKey,
                                         const QString &fileName, qint64 size,
                                         const QString &encryptedFileKey)
{
    nlohmann::ordered_json header;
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
      _keyProof(ownUserId, std::move(ownKeys)),
      _budget(std::make_shared<LanBufferBudget>(limits.maxBufferedBytes))
{
}

LanService::~LanService() = default;

QCoro::Task<> LanService::start()
{
    _startUdp();
    _startTcpServer();
    _startAnnounce();
    co_return;
}

void LanService::_startUdp()
{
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
    _announce();
}

void LanService::stop()
{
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
    if (!_udp || _tcpPort == 0)
        return;
    nlohmann::ordered_json announcement;
    announcement["type"] = "parlo_announce";
    announcement["userId"] = _ownUserId;
    announcement["tcpPort"] = _tcpPort;
    _udp->writeDatagram(compact(announcement), _endpoint.broadcastAddress, _endpoint.port);
}

void LanService::_handleDatagram()
{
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
        if (userId == message.end() || !userId->is_number_integer() || tcpPort == message.end() ||
            !tcpPort->is_number_unsigned() || tcpPort->get<std::uint64_t>() > 65535)
            continue;
        // Own announcements, and those of the account's other devices: those go through the server.
        if (userId->get<qint64>() == _ownUserId)
            continue;
        _verifyAndAdd(userId->get<qint64>(), datagram.senderAddress(),
                      quint16(tcpPort->get<std::uint64_t>()));
    }
}

QCoro::Task<> LanService::_verifyAndAdd(qint64 userId, QHostAddress address, quint16 tcpPort)
{
    if (_confirming.contains(userId))
        co_return;
    _confirming.insert(userId);
    const QPointer<LanService> self(this);
    ApiClient *api = _api;
    std::optional<LanPeer> confirmed;
    try {
        ApiClient::QueryItems query;
        query.emplaceBack(QStringLiteral("peerId"), userId);
        const QString path = QStringLiteral("/api/lan/verify");
        const nlohmann::json reply = co_await api->get(path, query);
        const RecordReader r(reply);
        const bool sameUser = r.requiredInteger("peerId") == userId;
        r.requiredText("username");
        const QString publicKey = r.requiredText("idPub");
        if (sameUser)
            confirmed = LanPeer{address, tcpPort, userId, publicKey};
    } catch (const std::exception &) {
        // Refused or unreachable: the table stays as it is.
    }
    if (!self)
        co_return;
    _confirming.remove(userId);
    if (confirmed)
        _peers.insert(userId, *confirmed);
}

void LanService::_handleTcpConnection()
{
    while (QTcpSocket *socket = _tcp ? _tcp->nextPendingConnection() : nullptr) {
        const QHostAddress from = socket->peerAddress();
        if (!_admits(from)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++_receiving[from];
        auto *receiver = new LanTransferReceiver(socket, _limits, _budget, _keyProof, this);
        connect(receiver, &LanTransferReceiver::finished, this, [this, from] {
            if (--_receiving[from] == 0)
                _receiving.remove(from);
        });
        connect(receiver, &LanTransferReceiver::received, this, [this](LanReceipt receipt) {
            if (_fileHandler)
                _fileHandler(std::move(receipt));
        });
    }
}

// A new transfer needs a free slot, one its sender's address may still take, and room
// in the budget, which files received but not yet saved may have spent.
bool LanService::_admits(const QHostAddress &address) const
{
    int total = 0;
    for (const int count : _receiving)
        total += count;
    return total < _limits.maxConnections && _receiving.value(address) < _limits.maxConnectionsPerAddress &&
           !_budget->spent();
}

QCoro::Task<> LanService::sendFile(LanPeer peer, nlohmann::ordered_json header, QByteArray encrypted) const
{
    return sendTransfer(std::move(peer), _keyProof, _limits.proofTimeout, compact(header) + '\n',
                        std::move(encrypted));
}

} // namespace parlo
