// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply.h"

#include "api_error.h"
#include "file_sender.h"

#include <QFile>
#include <QMetaEnum>
#include <QTcpSocket>
#include <cstdio>
#include <memory>

namespace parlo {

namespace {

const QByteArray jsonType = QByteArrayLiteral("application/json; charset=utf-8");

QByteArray envelope(int code, const nlohmann::json &message, const nlohmann::json &data)
{
    const nlohmann::json body = {{"code", code}, {"message", message}, {"data", data}};
    // Compact output without ASCII escaping, so non-ASCII text is written as UTF-8; the replace
    // handler puts U+FFFD in place of invalid UTF-8 instead of throwing from dump.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace

Reply Reply::data(const nlohmann::json &data)
{
    Reply r;
    r._contentType = jsonType;
    // Code 0 marks success inside the envelope; the HTTP status keeps its default of 200.
    r._body = envelope(0, "成功", data);
    return r;
}

Reply Reply::failure(const ApiError &error)
{
    Reply r;
    r._status = error.status;
    r._contentType = jsonType;
    // The HTTP status comes from error.status and the envelope code from error.code; a failure
    // never carries data.
    r._body = envelope(error.code, error.message.toStdString(), nullptr);
    return r;
}

Reply Reply::bytes(QByteArray body, QByteArray contentType)
{
    Reply r;
    r._body = std::move(body);
    r._contentType = std::move(contentType);
    return r;
}

Reply Reply::file(QString path, QByteArray contentType)
{
    Reply r;
    // The body stays empty and _from stays -1, so send takes its file branch and streams the whole
    // file.
    r._filePath = std::move(path);
    r._contentType = std::move(contentType);
    return r;
}

Reply Reply::fileFrom(QString path, QByteArray contentType, qint64 from)
{
    Reply r = file(std::move(path), std::move(contentType));
    r._from = from;
    return r;
}

Reply Reply::guarded(const std::function<Reply()> &handler)
{
    try {
        // Each kind of error maps to its own answer: an ApiError keeps its status, a JSON
        // exception becomes a 400, and any other std::exception is logged and answered with 500;
        // anything not derived from std::exception is not caught here.
        return handler();
    } catch (const ApiError &error) {
        return failure(error);
    } catch (const nlohmann::json::exception &) {
        return failure(ApiError::badRequest());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "internal error: %s\n", error.what());
        return failure(ApiError(Status::InternalServerError, 500, QStringLiteral("服务器内部错误")));
    }
}

Reply::Status Reply::send(QTcpSocket &socket) const
{
    // An in-memory body is written at once; disconnectFromHost closes only after the pending bytes
    // have been written.
    if (_filePath.isEmpty()) {
        _writeHead(socket, _status, _contentType, _body.size());
        socket.write(_body);
        socket.disconnectFromHost();
        return _status;
    }
    auto file = std::make_unique<QFile>(_filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "internal error: a stored file is missing\n");
        return failure(ApiError(Status::InternalServerError, 500, QStringLiteral("文件已丢失"))).send(socket);
    }
    const qint64 size = file->size();
    if (_from < 0) {
        _writeHead(socket, _status, _contentType, size);
        // The head goes out before any content; FileSender is handed the open file and streams it
        // to the socket.
        new FileSender(std::move(file), socket);
        return _status;
    }
    if (_from >= size) {
        _writeHead(socket, Status::RequestRangeNotSatisfiable, _contentType, 0,
                   "bytes */" + QByteArray::number(size));
        socket.disconnectFromHost();
        return Status::RequestRangeNotSatisfiable;
    }
    file->seek(_from);
    // With a 100-byte file and from = 40, Content-Length is 60 and Content-Range is "bytes
    // 40-99/100".
    _writeHead(socket, Status::PartialContent, _contentType, size - _from,
               "bytes " + QByteArray::number(_from) + '-' + QByteArray::number(size - 1) + '/' +
                   QByteArray::number(size));
    new FileSender(std::move(file), socket);
    return Status::PartialContent;
}

void Reply::_writeHead(QTcpSocket &socket, Status status, const QByteArray &contentType, qint64 length,
                       const QByteArray &contentRange)
{
    // The reason phrase is the enum key name, for example "PartialContent"; it is empty when the
    // status has no key.
    const char *reason = QMetaEnum::fromType<Status>().valueToKey(int(status));
    const QByteArray range = contentRange.isEmpty() ? QByteArray() : "\r\nContent-Range: " + contentRange;
    socket.write("HTTP/1.1 " + QByteArray::number(int(status)) + ' ' + QByteArray(reason ? reason : "") +
                 "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(length) +
                 range + "\r\nConnection: close\r\n\r\n");
}

} // namespace parlo
