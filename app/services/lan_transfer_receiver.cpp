// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/lan_transfer_receiver.h"

#include "services/lan_key_proof.h"

#include <QTcpSocket>

namespace parlo {

bool LanBufferBudget::take(qint64 bytes)
{
    if (_used + bytes > _limit)
        return false;
    _used += bytes;
    return true;
}

LanTransferReceiver::LanTransferReceiver(QTcpSocket *socket, const LanLimits &limits,
                                         std::shared_ptr<LanBufferBudget> budget, const LanKeyProof &keyProof,
                                         QObject *parent)
    : QObject(parent), _socket(socket), _limits(limits), _budget(std::move(budget)), _keyProof(keyProof),
      _reader(limits.maxHeaderBytes, limits.maxBodyBytes)
{
    _socket->setParent(this);
    _headerDeadline.setSingleShot(true);
    connect(&_headerDeadline, &QTimer::timeout, this, &LanTransferReceiver::_drop);
    connect(&_pace, &QTimer::timeout, this, &LanTransferReceiver::_checkPace);
    connect(_socket, &QTcpSocket::readyRead, this, &LanTransferReceiver::_read);
    connect(_socket, &QTcpSocket::disconnected, this, &LanTransferReceiver::_complete);
    _headerDeadline.start(_limits.headerTimeout);
    // Bytes or even the close may have arrived before we listened.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _read();
            if (!_done && _socket->state() == QAbstractSocket::UnconnectedState)
                _complete();
        },
        Qt::QueuedConnection);
}

LanTransferReceiver::~LanTransferReceiver()
{
    _budget->release(_held);
}

LanSaveConfirmation::LanSaveConfirmation(LanTransferReceiver *receiver) : _receiver(receiver) {}

LanSaveConfirmation::~LanSaveConfirmation()
{
    if (_receiver)
        _receiver->_settle(false);
}

void LanSaveConfirmation::saved()
{
    if (_receiver)
        std::exchange(_receiver, nullptr)->_settle(true);
}

void LanTransferReceiver::_read()
{
    if (_done || _socket->bytesAvailable() == 0)
        return;
    // Nothing more belongs to a transfer that is whole.
    if (_delivered || !_accept(_socket->readAll())) {
        _drop();
        return;
    }
    if (!_challenged || !_reader.hasHeader())
        return;
    // Whole at the announced length: the sender waits for the word instead of closing.
    const std::optional<qint64> expected = _reader.declaredBodySize();
    if (!expected || _reader.bodySize() > *expected)
        _drop();
    else if (_reader.bodySize() == *expected)
        _deliver(std::make_shared<LanSaveConfirmation>(this));
}

bool LanTransferReceiver::_accept(QByteArrayView chunk)
{
    _bytesThisWindow += chunk.size();
    if (!_hold(_reader.size() + chunk.size()))
        return false;
    const bool hadHeader = _reader.hasHeader();
    if (!_reader.read(chunk))
        return false;
    const std::optional<nlohmann::json> challenge = _reader.takeChallenge();
    if (challenge && !_answer(*challenge))
        return false;
    _challenged = _challenged || challenge.has_value();
    if (!hadHeader && _reader.hasHeader())
        _startBody();
    return true;
}

// Makes sure `bytes` are taken from the budget; false when it has no room for them.
bool LanTransferReceiver::_hold(qint64 bytes)
{
    if (bytes <= _held)
        return true;
    if (!_budget->take(bytes - _held))
        return false;
    _held = bytes;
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

void LanTransferReceiver::_checkPace()
{
    if (std::exchange(_bytesThisWindow, 0) < _limits.minBytesPerWindow)
        _drop();
}

void LanTransferReceiver::_complete()
{
    if (_done)
        return;
    _read();
    if (_done)
        return;
    // A challenged transfer that ends short of its body was cut off; once delivered, the
    // sender has stopped waiting for the word.
    if (_reader.hasHeader() && !_challenged)
        _deliver(nullptr);
    _finish();
}

void LanTransferReceiver::_deliver(std::shared_ptr<LanSaveConfirmation> confirmation)
{
    _delivered = true;
    _headerDeadline.stop();
    _pace.stop();
    auto hold = std::make_shared<const LanBudgetHold>(_budget, std::exchange(_held, 0));
    emit received(
        LanReceipt{_reader.takeHeader(), _reader.takeBody(), std::move(hold), std::move(confirmation)});
}

void LanTransferReceiver::_settle(bool saved)
{
    if (_done)
        return;
    if (!saved) {
        _drop();
        return;
    }
    _socket->write(QByteArrayLiteral("{\"type\":\"parlo_saved\"}\n"));
    _socket->flush();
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
    emit finished();
    deleteLater();
}

} // namespace parlo
