#include "services/lan_transfer_receiver.h"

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
                                         std::shared_ptr<LanBufferBudget> budget, QObject *parent)
    : QObject(parent), _socket(socket), _limits(limits), _budget(std::move(budget))
{
    _socket->setParent(this);
    _idle.setSingleShot(true);
    _idle.setInterval(_limits.idleTimeout);
    connect(&_idle, &QTimer::timeout, this, &LanTransferReceiver::_drop);
    connect(_socket, &QTcpSocket::readyRead, this, &LanTransferReceiver::_read);
    connect(_socket, &QTcpSocket::disconnected, this, &LanTransferReceiver::_complete);
    _idle.start();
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
    _budget->release(_taken);
}

void LanTransferReceiver::_read()
{
    if (_done)
        return;
    if (_socket->bytesAvailable() > 0 && !_accept(_socket->readAll()))
        _drop();
    else
        _idle.start();
}

bool LanTransferReceiver::_accept(QByteArray chunk)
{
    if (!_budget->take(chunk.size()))
        return false;
    _taken += chunk.size();
    if (_header) {
        _body.append(chunk);
        return _body.size() <= _limits.maxBodyBytes;
    }
    _headerLine.append(chunk);
    return _takeHeader();
}

// Splits the header line off once its line feed is here; false when it cannot be one.
bool LanTransferReceiver::_takeHeader()
{
    const qsizetype end = _headerLine.indexOf('\n');
    if (end < 0)
        return _headerLine.size() <= _limits.maxHeaderBytes;
    if (end > _limits.maxHeaderBytes)
        return false;
    // The parser refuses ill-formed UTF-8.
    nlohmann::json header =
        nlohmann::json::parse(_headerLine.constData(), _headerLine.constData() + end, nullptr, false);
    if (!header.is_object())
        return false;
    _header = std::move(header);
    const auto declared = _header->find("size");
    if (declared != _header->end() && declared->is_number_unsigned() &&
        declared->get<std::uint64_t>() + 28 <= std::uint64_t(_limits.maxBodyBytes))
        _body.reserve(qsizetype(declared->get<std::uint64_t>() + 28));
    _body.append(_headerLine.constData() + end + 1, _headerLine.size() - end - 1);
    _headerLine = QByteArray();
    return _body.size() <= _limits.maxBodyBytes;
}

void LanTransferReceiver::_complete()
{
    if (_done)
        return;
    _read();
    if (_done)
        return;
    if (_header)
        emit received(*std::move(_header), std::exchange(_body, {}));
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
    _idle.stop();
    _socket->disconnect(this);
    _socket->close();
    emit finished();
    deleteLater();
}

} // namespace parlo
