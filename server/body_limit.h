// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "request_head.h"

#include <QElapsedTimer>
#include <QObject>

class QTcpSocket;

namespace parlo {

// Keeps a request body that the HTTP server would buffer whole under a cap:
// a larger declared length is refused at once, a longer stream (chunked) as
// soon as it passes the cap. The refusal is 413 and ends the connection;
// nothing of the body reaches the HTTP server after it. Lives as the
// socket's child and must see each read before the HTTP server does.
class BodyLimit final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxBody = 1024 * 1024;

    BodyLimit(QTcpSocket &socket, const RequestHead &head);
    bool refused() const { return _refused; }

private:
    void _count();
    void _refuse();

    QTcpSocket &_socket;
    QByteArray _method;
    QString _path;
    QElapsedTimer _timer;
    qint64 _left; // bytes the connection may still deliver
    bool _refused = false;
};

} // namespace parlo
