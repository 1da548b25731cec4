// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/lan_transfer_receiver.h"

#include "services/lan_key_proof.h"
#include "utils/next_signal.h"

#include <QTcpSocket>

namespace parlo {

namespace {

// The most of a body held for its reader, and again in the socket: beyond that the socket
// is read no further, and the sender waits.
constexpr qint64 heldBodyBytes = qint64(1) << 20;

} // namespace

class LanTransferReceiver::Body final : public LanBody {
public:
    explicit Body(LanTransferReceiver *receiver) : _receiver(receiver) {}
    ~Body() override
    {
        if (_receiver)
            _receiver->_settle(false);
    }
    Body(const Body &) = delete;
    Body &operator=(const Body &) = delete;

    QCoro::Task<QByteArray> next() override
    {
        while (_receiver && !_receiver->_done) {
            LanTransferReceiver *receiver = _receiver;
            if (receiver->_reader.size() > 0) {
                QByteArray bytes = receiver->_reader.takeBody();
                receiver->_read();
                co_return bytes;
            }
            if (receiver->_whole())
                co_return QByteArray();
            if (receiver->_closedByPeer && receiver->_socket->bytesAvailable() == 0)
                break; // ended short of the announced length
            co_await NextSignal(receiver, &LanTransferReceiver::changed);
        }
        throw LanTransferCut();
    }

    void saved() override
    {
        if (_receiver)
            std::exchange(_receiver, nullptr)->_settle(true);
    }

private:
    QPointer<LanTransferReceiver> _receiver;
};

LanTransferReceiver::LanTransferReceiver(QTcpSocket *socket, const LanLimits &limits,
                                         const LanKeyProof &keyProof, QObject *parent)
    : QObject(parent), _socket(socket), _limits(limits), _keyProof(keyProof),
      _reader(limits.maxHeaderBytes, limits.maxBodyBytes)
{
    _socket->setParent(this);
    _socket->setReadBufferSize(heldBodyBytes);
    _headerDeadline.setSingleShot(true);
    connect(&_headerDeadline, &QTimer::timeout, this, &LanTransferReceiver::_drop);
    connect(&_pace, &QTimer::timeout, this, &LanTransferReceiver::_checkPace);
    connect(_socket, &QTcpSocket::readyRead, this, &LanTransferReceiver::_read);
    connect(_socket, &QTcpSocket::disconnected, this, &LanTransferReceiver::_closed);
    _headerDeadline.start(_limits.headerTimeout);
    // Bytes or even the close may have arrived before we listened.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _read();
            if (!_done && _socket->state() == QAbstractSocket::UnconnectedState)
                _closed();
        },
        Qt::QueuedConnection);
}

LanTransferReceiver::~LanTransferReceiver()
{
    // A reader still waiting for the body learns that it has gone.
    _done = true;
    emit changed();
}

// Reads what the socket holds, as far as the reader of the body has room for it.
void LanTransferReceiver::_read()
{
    if (_done || _socket->bytesAvailable() == 0)
        return;
    const bool hadHeader = _reader.hasHeader();
    // Before the header the socket's own bound is the bound.
    const qint64 room = hadHeader ? heldBodyBytes - _reader.size() : _socket->bytesAvailable();
    if (room <= 0)
        return;
    if (!_accept(_socket->read(room))) {
        _drop();
        return;
    }
    if (!_reader.hasHeader())
        return;
    if (_challenged) {
        const std::optional<qint64> expected = _reader.declaredBodySize();
        if (!expected || _reader.bodySize() > *expected) {
            _drop();
            return;
        }
    }
    if (!hadHeader) {
        _startBody();
        emit received(LanReceipt{_reader.takeHeader(), std::make_shared<Body>(this)});
    }
    if (!_done)
        emit changed();
}

bool LanTransferReceiver::_accept(QByteArrayView chunk)
{
    _bytesThisWindow += chunk.size();
    if (!_reader.read(chunk))
        return false;
    const std::optional<nlohmann::json> challenge = _reader.takeChallenge();
    if (challenge && !_answer(*challenge))
        return false;
    _challenged = _challenged || challenge.has_value();
    return true;
}

bool LanTransferReceiver::_answer(const nlohmann::json &challenge)
{
    const std::optional<QByteArray> proof =
        _keyProof.answer(challenge, _socket->localAddress(), _socket->localPort());
    if (!proof)
        return false;
    _socket->write(*proof);
    return true;
}

// From the header on, the body is held to its pace instead of the header's deadline.
void LanTransferReceiver::_startBody()
{
    _headerDeadline.stop();
    _pace.start(_limits.paceWindow);
    _bytesThisWindow = _reader.bodySize();
}

// Only a sender is held to the pace: a reader that has not taken what came is no fault of its.
void LanTransferReceiver::_checkPace()
{
    const qint64 arrived = std::exchange(_bytesThisWindow, 0);
    if (_whole() || !_waitingForBytes())
        return;
    if (arrived < _limits.minBytesPerWindow)
        _drop();
}

void LanTransferReceiver::_closed()
{
    if (_done)
        return;
    _closedByPeer = true;
    _read();
    if (_done)
        return;
    // Closed before a header: nothing to hand out.
    if (!_reader.hasHeader()) {
        _finish();
        return;
    }
    emit changed();
}

bool LanTransferReceiver::_whole() const
{
    if (!_reader.hasHeader() || _reader.size() > 0)
        return false;
    if (_challenged)
        return _reader.bodySize() == _reader.declaredBodySize();
    return _closedByPeer && _socket->bytesAvailable() == 0;
}

bool LanTransferReceiver::_waitingForBytes() const
{
    return _reader.size() == 0 && _socket->bytesAvailable() == 0;
}

void LanTransferReceiver::_settle(bool saved)
{
    if (_done)
        return;
    if (!saved || !_whole()) {
        _drop();
        return;
    }
    if (_challenged) {
        _socket->write(QByteArrayLiteral("{\"type\":\"parlo_saved\"}\n"));
        _socket->flush();
    }
    _finish();
}

void LanTransferReceiver::_drop()
{
    if (_done)
        return;
    // Unhooked first: the close that abort() announces is no end of a transfer.
    _socket->disconnect(this);
    _socket->abort();
    _finish();
}

void LanTransferReceiver::_finish()
{
    _done = true;
    _headerDeadline.stop();
    _pace.stop();
    _socket->disconnect(this);
    _socket->close();
    emit changed();
    emit finished();
    deleteLater();
}

} // namespace parlo
