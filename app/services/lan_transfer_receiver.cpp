#include "services/lan_transfer_receiver.h"

#include "services/lan_key_proof.h"
#include "utils/json_text.h"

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
    : QObject(parent), _socket(socket), _limits(limits), _budget(std::move(budget)), _keyProof(keyProof)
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

void LanTransferReceiver::_read()
{
    if (!_done && _socket->bytesAvailable() > 0 && !_accept(_socket->readAll()))
        _drop();
}

bool LanTransferReceiver::_accept(QByteArray chunk)
{
    _bytesThisWindow += chunk.size();
    if (!_hold(_headerLine.size() + _body.size() + chunk.size()))
        return false;
    if (_header) {
        _body.append(chunk);
        return _body.size() <= _limits.maxBodyBytes;
    }
    _headerLine.append(chunk);
    return _takeLines();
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

// Reads the lines before the body once their line feeds are here: a key challenge at
// most, then the header. False when the connection cannot be a transfer.
bool LanTransferReceiver::_takeLines()
{
    while (!_header) {
        const qsizetype end = _headerLine.indexOf('\n');
        if (end < 0)
            return _headerLine.size() <= _limits.maxHeaderBytes;
        if (end > _limits.maxHeaderBytes)
            return false;
        // The parser refuses ill-formed UTF-8.
        nlohmann::json line = parseJson(std::string_view(_headerLine.constData(), size_t(end)));
        if (!line.is_object())
            return false;
        if (!LanKeyProof::isChallenge(line))
            return _takeHeader(std::move(line), end);
        if (_challenged || !_answerChallenge(line))
            return false;
        _headerLine.remove(0, end + 1);
    }
    return true;
}

bool LanTransferReceiver::_answerChallenge(const nlohmann::json &challenge)
{
    _challenged = true;
    const std::optional<QByteArray> proof =
        _keyProof.answer(challenge, _socket->localAddress(), _socket->localPort());
    if (!proof)
        return false;
    _socket->write(*proof);
    return true;
}

bool LanTransferReceiver::_takeHeader(nlohmann::json header, qsizetype end)
{
    _header = std::move(header);
    _headerDeadline.stop();
    _pace.start(_limits.paceWindow);
    // The announced size lays the body out once; pages are only used as bytes arrive.
    const auto declared = _header->find("size");
    if (declared != _header->end() && declared->is_number_unsigned() &&
        declared->get<std::uint64_t>() + 28 <= std::uint64_t(_limits.maxBodyBytes))
        _body.reserve(qsizetype(declared->get<std::uint64_t>() + 28));
    _body.append(_headerLine.constData() + end + 1, _headerLine.size() - end - 1);
    _headerLine = QByteArray();
    _bytesThisWindow = _body.size();
    return _body.size() <= _limits.maxBodyBytes;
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
    if (_header) {
        auto hold = std::make_shared<const LanBudgetHold>(_budget, std::exchange(_held, 0));
        emit received(LanReceipt{*std::move(_header), std::exchange(_body, {}), std::move(hold)});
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
    emit finished();
    deleteLater();
}

} // namespace parlo
