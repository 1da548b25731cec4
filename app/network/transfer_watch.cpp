#include "network/transfer_watch.h"

#include <QNetworkReply>

namespace parlo {

TransferWatch::TransferWatch(QNetworkReply *reply, TimeLimits limits, bool sendsBody)
    : QObject(reply), _reply(reply), _limits(limits), _sendsBody(sendsBody)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &TransferWatch::_expire);

    // The transport reports the request as sent once it is queued on the
    // socket: over TLS that is after the handshake, so the connection stands;
    // over plain HTTP it may be earlier, and the connect limit then ends there.
    connect(reply, &QNetworkReply::requestSent, this, &TransferWatch::_connected);
    connect(reply, &QNetworkReply::uploadProgress, this, &TransferWatch::_sent);
    const auto receiving = [this] { _enter(Phase::Receiving); };
    connect(reply, &QNetworkReply::metaDataChanged, this, receiving);
    connect(reply, &QNetworkReply::readyRead, this, receiving);
    connect(reply, &QNetworkReply::finished, &_timer, &QTimer::stop);

    _timer.start(_limits.connect);
}

void TransferWatch::_connected()
{
    if (_phase == Phase::Connecting)
        _enter(_sendsBody ? Phase::Sending : Phase::Receiving);
}

// Bytes only leave once the connection stands; the last of them ends sending.
void TransferWatch::_sent(qint64 sent, qint64 total)
{
    if (sent <= 0 || _phase == Phase::Receiving)
        return;
    _enter(sent < total ? Phase::Sending : Phase::Receiving);
}

void TransferWatch::_enter(Phase phase)
{
    _phase = phase;
    _timer.start(phase == Phase::Sending ? _limits.send : _limits.receive);
}

void TransferWatch::_expire()
{
    switch (_phase) {
    case Phase::Connecting:
        _expired = NetworkFailure::Kind::ConnectTimeout;
        break;
    case Phase::Sending:
        _expired = NetworkFailure::Kind::SendTimeout;
        break;
    case Phase::Receiving:
        _expired = NetworkFailure::Kind::ReceiveTimeout;
        break;
    }
    _reply->abort();
}

} // namespace parlo
