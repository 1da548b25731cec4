// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection_timer.h"

#include <QTcpSocket>

namespace parlo {

ConnectionTimer::ConnectionTimer(QTcpSocket &socket, const ConnectionLimits &limits)
    : QObject(&socket), _socket(socket), _idleMs(limits.idleTimeoutSeconds * 1000)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, &_socket, &QTcpSocket::abort);
    connect(&_socket, &QTcpSocket::readyRead, this, &ConnectionTimer::_renew);
    connect(&_socket, &QTcpSocket::bytesWritten, this, &ConnectionTimer::_renew);
    _timer.start(limits.headTimeoutSeconds * 1000);
}

void ConnectionTimer::headReceived()
{
    _headDone = true;
    _renew();
}

void ConnectionTimer::upgraded()
{
    _timer.stop();
    deleteLater();
}

void ConnectionTimer::_renew()
{
    // A head sent a byte at a time must still arrive before its deadline.
    if (_headDone)
        _timer.start(_idleMs);
}

} // namespace parlo
