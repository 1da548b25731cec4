#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class QTcpSocket;

namespace parlo {

// How much an incoming transfer may hold; beyond it the connection is dropped.
struct LanLimits {
    qint64 maxHeaderBytes = 64 * 1024;              // the header line, its line feed excluded
    qint64 maxBodyBytes = (qint64(200) << 20) + 28; // the largest file, sealed
    int maxConnections = 4;
    qint64 maxBufferedBytes = 2 * (maxHeaderBytes + maxBodyBytes); // over all connections
    std::chrono::milliseconds idleTimeout{30000};
};

// The bytes buffered by all connections of one service.
class LanBufferBudget {
public:
    explicit LanBufferBudget(qint64 limit) : _limit(limit) {}

    bool take(qint64 bytes);
    void release(qint64 bytes) { _used -= bytes; }

private:
    qint64 _limit;
    qint64 _used = 0;
};

// One incoming transfer: a JSON header line, then the sealed file to the end of the
// stream. Emits `received` once the sender has closed a well-formed transfer, then
// `finished`; anything malformed, oversized or idle is dropped with `finished` alone.
class LanTransferReceiver final : public QObject {
    Q_OBJECT
public:
    LanTransferReceiver(QTcpSocket *socket, const LanLimits &limits, std::shared_ptr<LanBufferBudget> budget,
                        QObject *parent = nullptr);
    ~LanTransferReceiver() override;

signals:
    void received(nlohmann::json header, QByteArray body);
    void finished();

private:
    void _read();
    bool _accept(QByteArray chunk);
    bool _takeHeader();
    void _complete();
    void _drop();
    void _finish();

    QTcpSocket *_socket;
    LanLimits _limits;
    std::shared_ptr<LanBufferBudget> _budget;
    QTimer _idle;
    qint64 _taken = 0;
    QByteArray _headerLine;
    std::optional<nlohmann::json> _header;
    QByteArray _body;
    bool _done = false;
};

} // namespace parlo
