// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/lan_transfer_reader.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

class QTcpSocket;

namespace parlo {

class LanKeyProof;

// What an incoming transfer may hold and how long it may take; beyond that the
// connection is dropped.
struct LanLimits {
    qint64 maxHeaderBytes = 64 * 1024;              // the header line, its line feed excluded
    qint64 maxBodyBytes = (qint64(200) << 20) + 28; // the largest file, sealed
    int maxConnections = 4;
    int maxConnectionsPerAddress = 2;               // so that one host cannot take every slot
    std::chrono::milliseconds headerTimeout{10000}; // from the connection to the end of the header line
    // The body's slowest pace: fewer bytes than this in any window, while its reader waits
    // for more, drop it.
    std::chrono::milliseconds paceWindow{5000};
    qint64 minBytesPerWindow = 256 * 1024;
    // How long a sender waits for a peer to prove its key.
    std::chrono::milliseconds proofTimeout{5000};
    // A sending transfer that makes no progress this long (connecting, writing, waiting for
    // the save's word) has failed.
    std::chrono::milliseconds stallTimeout{30000};
};

// A transfer whose connection ended before its body was whole, or was dropped.
class LanTransferCut : public std::runtime_error {
public:
    LanTransferCut() : std::runtime_error("LAN transfer cut off") {}
};

// The body of one incoming transfer, handed out as its reader asks for it, so that no
// more than a piece of it is ever held.
class LanBody {
public:
    virtual ~LanBody() = default;

    // The next bytes; empty once the body is whole. Raises LanTransferCut when the
    // transfer ends before that.
    virtual QCoro::Task<QByteArray> next() = 0;
    // The whole body is saved: a sender that waits for the word hears it. A body dropped
    // unsaved ends its transfer.
    virtual void saved() = 0;
};

// One transfer as it arrives: its header, and its body still to be read.
struct LanReceipt {
    nlohmann::json header;
    std::shared_ptr<LanBody> body;
};

// One incoming transfer on its connection, read by a LanTransferReader; a key challenge
// is answered before the header. Emits `received` once the header is read, then hands
// the body out as the receipt's reader asks for it: the socket is read no faster, so a
// slow disk holds the sender back instead of filling memory. A challenged transfer's body
// ends at the length its header announces, and the connection stays open for the save's
// word; an unchallenged one ends where the sender closes. Anything malformed, oversized,
// late or too slow is dropped. Emits `finished` at the end either way.
class LanTransferReceiver final : public QObject {
    Q_OBJECT
public:
    LanTransferReceiver(QTcpSocket *socket, const LanLimits &limits, const LanKeyProof &keyProof,
                        QObject *parent = nullptr);
    ~LanTransferReceiver() override;

signals:
    void received(LanReceipt receipt);
    void finished();
    // Bytes arrived, the body ended or the transfer was dropped.
    void changed();

private:
    class Body;

    void _read();
    bool _accept(QByteArrayView chunk);
    bool _answer(const nlohmann::json &challenge);
    void _startBody();
    void _checkPace();
    void _closed();
    bool _whole() const;
    bool _waitingForBytes() const;
    void _settle(bool saved);
    void _drop();
    void _finish();

    QTcpSocket *_socket;
    LanLimits _limits;
    const LanKeyProof &_keyProof;
    QTimer _headerDeadline;
    QTimer _pace;
    qint64 _bytesThisWindow = 0;
    LanTransferReader _reader;
    bool _challenged = false; // the sender waits for the save's word
    bool _closedByPeer = false;
    bool _done = false;
};

} // namespace parlo
