// SPDX-License-Identifier: GPL-3.0-or-later
#include "body_limit.h"

#include "api_error.h"
#include "reply.h"
#include "request_log.h"

#include <QTcpSocket>
#include <QUrl>

namespace parlo {

namespace {
// Chunk sizes and line breaks around the chunks of a streamed body.
constexpr qint64 chunkFraming = 64 * 1024;
} // namespace

BodyLimit::BodyLimit(QTcpSocket &socket, const RequestHead &head)
    : QObject(&socket), _socket(socket), _method(head.method), _path(head.path),
      _left(head.size + maxBody + chunkFraming)
{
    _timer.start();
    connect(&_socket, &QTcpSocket::readyRead, this, &BodyLimit::_count);
    bool lengthOk = false;
    const qint64 declared = head.header("content-length").toLongLong(&lengthOk);
    if (lengthOk && declared > maxBody)
        _refuse();
}

void BodyLimit::_count()
{
    if (_refused) {
        _socket.skip(_socket.bytesAvailable());
        return;
    }
    // The HTTP server reads everything that is waiting each time, so what
    // waits now is new.
    _left -= _socket.bytesAvailable();
    if (_left < 0)
        _refuse();
}

void BodyLimit::_refuse()
{
    _refused = true;
    _socket.skip(_socket.bytesAvailable());
    const auto status = Reply::failure(ApiError::tooLarge(QStringLiteral("请求内容过大"))).send(_socket);
    logRequest(_method, QString::fromLatin1(QUrl::toPercentEncoding(_path, "/")), int(status),
               _timer.elapsed());
}

} // namespace parlo
