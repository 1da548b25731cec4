// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/key_pair_data.h"
#include "network/api_client.h"
#include "network/upload_source.h"
#include "services/lan_key_proof.h"
#include "services/lan_transfer_receiver.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QTcpServer;
class QUdpSocket;

namespace parlo {

// The header of one transfer, keys in the order the receiver expects.
nlohmann::ordered_json lanTransferHeader(qint64 senderId, const QString &senderPublicKey,
                                         const QString &fileName, qint64 size,
                                         const QString &encryptedFileKey);

// Where announcements go: the whole local network, or a loopback address in tests.
struct LanEndpoint {
    QHostAddress broadcastAddress = QHostAddress(QHostAddress::Broadcast);
    quint16 port = 43210;
};

struct LanPeer {
    QHostAddress address; // where its announcement came from
    quint16 tcpPort = 0;
    qint64 userId = 0;
    QString publicKey; // Base64, as the server confirmed it for the user
};

// A direct transfer that did not end with the file saved on the peer's side (refused,
// cut off, stalled, or the peer's save failed): the file may go through the server instead.
class LanTransferFailed : public std::runtime_error {
public:
    explicit LanTransferFailed(const char *why = "LAN transfer failed") : std::runtime_error(why) {}
};

// A peer that did not prove it holds the key confirmed for its user: nothing of the
// file was sent.
class LanPeerUnproven : public LanTransferFailed {
public:
    LanPeerUnproven() : LanTransferFailed("LAN peer did not prove its key") {}
};

// Direct transfers on the local network: announces this client by UDP broadcast, has
// the server confirm each announcing user, keeps the confirmed peers, receives
// transfers on a TCP port of its own and sends files to peers.
class LanService final : public QObject {
    Q_OBJECT
public:
    using FileHandler = std::function<void(LanReceipt receipt)>;

    LanService(ApiClient &api, qint64 ownUserId, KeyPairData ownKeys, LanEndpoint endpoint = {},
               LanLimits limits = {}, QObject *parent = nullptr);
    ~LanService() override;

    void setFileHandler(FileHandler handler) { _fileHandler = std::move(handler); }

    // Raises when the datagram socket cannot bind; a failed TCP bind only leaves
    // this client unannounced and unable to receive.
    QCoro::Task<> start();
    void stop();

    std::optional<LanPeer> peerFor(qint64 userId) const;
    quint16 tcpPort() const { return _tcpPort; }

    // Completes once the peer has said that the file is saved. The peer must first prove
    // that it holds the key confirmed for it: raises LanPeerUnproven, having sent nothing
    // of the file, when it does not; LanTransferFailed when the connection fails, makes no
    // progress for `stallTimeout`, or ends without that word. Runs on even when the
    // service is stopped or dropped meanwhile. The sealed file is taken from `body` a piece
    // at a time while the one before is written; the source's own failures are raised as they are.
    QCoro::Task<> sendFile(LanPeer peer, nlohmann::ordered_json header,
                           std::unique_ptr<UploadSource> body) const;

private:
    void _startUdp();
    void _startTcpServer();
    void _startAnnounce();
    void _announce();
    void _handleDatagram();
    QCoro::Task<> _verifyAndAdd(qint64 userId, QHostAddress address, quint16 tcpPort);
    void _handleTcpConnection();
    bool _admits(const QHostAddress &address) const;

    ApiClient *_api;
    qint64 _ownUserId;
    LanEndpoint _endpoint;
    LanLimits _limits;
    LanKeyProof _keyProof;
    QUdpSocket *_udp = nullptr;
    QTcpServer *_tcp = nullptr;
    QTimer *_announceTimer = nullptr;
    quint16 _tcpPort = 0;
    QHash<qint64, LanPeer> _peers;
    QSet<qint64> _confirming;            // one confirmation in flight per user id
    QHash<QHostAddress, int> _receiving; // transfers under way per sender address
    FileHandler _fileHandler;
};

} // namespace parlo
