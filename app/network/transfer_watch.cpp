// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/transfer_watch.h"

#include <QNetworkReply>

namespace parlo {

TransferWatch::TransferWatch(QNetworkReply *reply, TimeLimits limits, bool sendsBody, Receive receive)
    : QObject(reply), _reply(reply), _sendsBody(sendsBody), _receive(receive), _clock(limits)
{
    connect(&_clock, &PhaseClock::expired, this, &TransferWatch::_expire);

    // The transport reports the request as sent once it is queued on the
    // socket: over TLS that is after the handshake, so the connection stands;
    // over plain HTTP it may be earlier, and the connect limit then ends there.
    connect(reply, &QNetworkReply::requestSent, this, &TransferWatch::_connected);
    connect(reply, &QNetworkReply::uploadProgress, this, &TransferWatch::_sent);
    connect(reply, &QNetworkReply::metaDataChanged, this, &TransferWatch::_receiving);
    connect(reply, &QNetworkReply::readyRead, this, &TransferWatch::_receiving);
    connect(reply, &QNetworkReply::finished, &_clock, &PhaseClock::stop);

    _clock.start();
}

void TransferWatch::_connected()
{
    if (_clock.phase() == Phase::Connecting)
        _clock.enter(_sendsBody ? Phase::Sending : Phase::Receiving);
}

// Bytes only leave once the connection stands; the last of them ends sending.
void TransferWatch::_sent(qint64 sent, qint64 total)
{
    if (sent <= 0 || _clock.phase() == Phase::Receiving)
        return;
    _clock.enter(sent < total ? Phase::Sending : Phase::Receiving);
}

void TransferWatch::_receiving()
{
    if (_receive == Receive::Idle || _clock.phase() != Phase::Receiving)
        _clock.enter(Phase::Receiving);
}

void TransferWatch::_expire(NetworkFailure::Kind kind)
{
    _expired = kind;
    _reply->abort();
}

} // namespace parlo
