// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/lan_transfer_reader.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

class QTcpSocket;

namespace parlo {

class LanKeyProof;

// What an incoming transfer may hold and how long it may take; beyond that the
// connection is dropped.
struct LanLimits {
    qint64 maxHeaderBytes = 64 * 1024;              // the header line, its line feed excluded
    qint64 maxBodyBytes = (qint64(200) << 20) + 28; // the largest file, sealed
    int maxConnections = 4;
    int maxConnectionsPerAddress = 2;                              // so that one host cannot take every slot
    qint64 maxBufferedBytes = 2 * (maxHeaderBytes + maxBodyBytes); // over all transfers until saved
    std::chrono::milliseconds headerTimeout{10000}; // from the connection to the end of the header line
    // The body's slowest pace: fewer bytes than this in any window drop it.
    std::chrono::milliseconds paceWindow{5000};
    qint64 minBytesPerWindow = 256 * 1024;
    // How long a sender waits for a peer to prove its key.
    std::chrono::milliseconds proofTimeout{5000};
    // A sending transfer that makes no progress this long (connecting, writing, waiting for
    // the save's word) has failed.
    std::chrono::milliseconds stallTimeout{30000};
};

// The bytes that the transfers of one service hold, from their arrival until they are
// saved or dropped.
class LanBufferBudget {
public:
    explicit LanBufferBudget(qint64 limit) : _limit(limit) {}

    bool take(qint64 bytes);
    void release(qint64 bytes) { _used -= bytes; }
    bool spent() const { return _used >= _limit; }

private:
    qint64 _limit;
    qint64 _used = 0;
};

// A share of a budget, given back when the hold goes.
class LanBudgetHold {
public:
    LanBudgetHold(std::shared_ptr<LanBufferBudget> budget, qint64 bytes)
        : _budget(std::move(budget)), _bytes(bytes)
    {
    }
    ~LanBudgetHold() { _budget->release(_bytes); }
    LanBudgetHold(const LanBudgetHold &) = delete;
    LanBudgetHold &operator=(const LanBudgetHold &) = delete;

private:
    std::shared_ptr<LanBufferBudget> _budget;
    qint64 _bytes;
};

class LanTransferReceiver;

// A sender that knows the key-proof exchange waits, after the body, for the word that the
// file is saved. `saved` sends it; when the last copy goes unsaved, the connection ends
// without it, and the sender takes the server's route.
class LanSaveConfirmation {
public:
    explicit LanSaveConfirmation(LanTransferReceiver *receiver);
    ~LanSaveConfirmation();
    LanSaveConfirmation(const LanSaveConfirmation &) = delete;
    LanSaveConfirmation &operator=(const LanSaveConfirmation &) = delete;

    void saved();

private:
    QPointer<LanTransferReceiver> _receiver;
};

// One transfer as it arrived. The body keeps its share of the budget until the last copy
// of the receipt goes, once it has been saved or dropped.
struct LanReceipt {
    nlohmann::json header;
    QByteArray body;
    std::shared_ptr<const LanBudgetHold> hold;
    // None when the sender waits for no word (it does not know the key-proof exchange).
    std::shared_ptr<LanSaveConfirmation> confirmation = nullptr;
};

// One incoming transfer on its connection, read by a LanTransferReader; a key challenge
// is answered before the header. Emits `received` once the sender has closed a well-formed transfer,
// then `finished`; anything malformed, oversized, late or too slow is dropped with
// `finished` alone. A challenged transfer ends with the body that its header announces;
// the connection then stays open for the save's word (LanSaveConfirmation).
class LanTransferReceiver final : public QObject {
    Q_OBJECT
public:
    LanTransferReceiver(QTcpSocket *socket, const LanLimits &limits, std::shared_ptr<LanBufferBudget> budget,
                        const LanKeyProof &keyProof, QObject *parent = nullptr);
    ~LanTransferReceiver() override;

signals:
    void received(LanReceipt receipt);
    void finished();

private:
    friend class LanSaveConfirmation;

    void _read();
    bool _accept(QByteArrayView chunk);
    bool _hold(qint64 bytes);
    bool _answer(const nlohmann::json &challenge);
    void _startBody();
    void _checkPace();
    void _complete();
    void _deliver(std::shared_ptr<LanSaveConfirmation> confirmation);
    void _settle(bool saved);
    void _drop();
    void _finish();

    QTcpSocket *_socket;
    LanLimits _limits;
    std::shared_ptr<LanBufferBudget> _budget;
    const LanKeyProof &_keyProof;
    QTimer _headerDeadline;
    QTimer _pace;
    qint64 _held = 0; // taken from the budget
    qint64 _bytesThisWindow = 0;
    LanTransferReader _reader;
    bool _challenged = false; // the sender waits for the save's word
    bool _delivered = false;  // waiting for that word
    bool _done = false;
};

} // namespace parlo
