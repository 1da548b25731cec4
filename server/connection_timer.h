// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "connection_limits.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace parlo {

// Closes a connection whose peer is too slow: one deadline for the whole
// request head, then an idle time-out that any byte read or written renews.
// A WebSocket, which may rightly stay quiet, is let go after its upgrade.
// Lives as the socket's child.
class ConnectionTimer final : public QObject {
    Q_OBJECT
public:
    ConnectionTimer(QTcpSocket &socket, const ConnectionLimits &limits);

    // The head has arrived: from now on only silence counts.
    void headReceived();
    void upgraded();

private:
    void _renew();

    QTcpSocket &_socket;
    QTimer _timer;
    int _idleMs;
    bool _headDone = false;
};

} // namespace parlo
