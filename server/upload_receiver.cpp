// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload_receiver.h"

#include "api_error.h"
#include "request_log.h"
#include "router.h"

#include <QTcpSocket>
#include <QUrl>

namespace parlo {

namespace {

// Room for the part's headers and the delimiters around the content.
constexpr qint64 framing = 64 * 1024;

ApiError tooLarge()
{
    // Raised both before reading, when the declared length is far too large, and while reading,
    // when the part passes the limit.
    return ApiError::tooLarge(QStringLiteral("文件过大，服务器拒绝接收"));
}

} // namespace

// Parented to the socket, so the receiver is deleted along with it.
UploadReceiver::UploadReceiver(QTcpSocket &socket, RequestHead head, qint64 maxSize,
                               UploadGate::Route::StoreFn store, const Router &router, const QDir &staging)
    : QObject(&socket), _socket(socket), _head(std::move(head)), _maxSize(maxSize), _store(std::move(store))
{
    _timer.start();
    // The gate only peeked at the head; reading it away here leaves just the body in the socket.
    _socket.read(_head.size);
    // The socket deletes itself on disconnect, and takes the receiver with it.
    connect(&_socket, &QTcpSocket::disconnected, &_socket, &QObject::deleteLater);
    _start(router, staging);
}

void UploadReceiver::_start(const Router &router, const QDir &staging)
{
    bool lengthOk = false;
    _remaining = _head.header("content-length").toLongLong(&lengthOk);
    // Chunked bodies and missing or negative lengths get 411; _remaining is zeroed so nothing more
    // is read.
    if (!lengthOk || _remaining < 0 || !_head.header("transfer-encoding").isEmpty()) {
        _remaining = 0;
        _finish(
            Reply::failure(ApiError(ApiError::Status::LengthRequired, 411, QStringLiteral("缺少内容长度"))));
        return;
    }
    // The framing allowance covers headers and delimiters: with a 10 MiB limit, a Content-Length
    // up to 10 MiB plus 64 KiB is read, and the reader enforces the exact limit on the content.
    if (_remaining > _maxSize + framing) {
        // Far past the limit: answer at once instead of reading it all.
        _remaining = 0;
        _finish(Reply::failure(tooLarge()));
        return;
    }
    // A failed preparation (a bad token, no boundary) is kept as the refusal, while the body is
    // still read to its end before that answer is sent; the data reply is only a placeholder.
    const Reply refusal = Reply::guarded([&] {
        _prepare(router, staging);
        return Reply::data(nullptr);
    });
    // _reader is set only as the last step of _prepare, so its absence means preparation failed.
    if (!_reader)
        _refusal = refusal;
    else if (_head.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        _socket.write("HTTP/1.1 100 Continue\r\n\r\n");
    connect(&_socket, &QTcpSocket::readyRead, this, &UploadReceiver::_read);
    // Part of the body may already be buffered with the head, and it would raise no new readyRead.
    _read();
}

void UploadReceiver::_prepare(const Router &router, const QDir &staging)
{
    _userId = router.userFor(_head.header("authorization"));
    const QByteArray boundary = MultipartReader::boundaryOf(_head.header("content-type"));
    if (boundary.isEmpty())
        throw ApiError::badRequest(QStringLiteral("缺少文件"));
    // The staging file lives in the gate's staging folder.
    _content.setFileTemplate(staging.filePath(QStringLiteral("upload-XXXXXX")));
    if (!_content.open())
        throw std::runtime_error("cannot create a staging file");
    _reader = std::make_unique<MultipartReader>(boundary, "file", _content, _maxSize);
}

void UploadReceiver::_read()
{
    // A read takes at most 1 MiB and never more than Content-Length has left.
    constexpr qint64 piece = 1024 * 1024;
    while (_remaining > 0 && _socket.bytesAvailable() > 0) {
        const QByteArray chunk = _socket.read(std::min(_remaining, piece));
        _remaining -= chunk.size();
        // After a refusal, the bytes are drained without being fed to the reader.
        if (_refusal)
            continue; // read to the end, then answer
        switch (_reader->feed(chunk)) {
        case MultipartReader::State::TooLarge:
            _refusal = Reply::failure(tooLarge());
            break;
        case MultipartReader::State::Malformed:
            _refusal = Reply::failure(ApiError::badRequest(QStringLiteral("上传内容格式有误")));
            break;
        case MultipartReader::State::WriteFailed:
            _refusal = Reply::failure(
                ApiError(ApiError::Status::InternalServerError, 500, QStringLiteral("服务器内部错误")));
            break;
        case MultipartReader::State::Reading:
        case MultipartReader::State::Done:
            break;
        }
    }
    // Waits for more bytes; the answer goes out only once the whole declared body has arrived.
    if (_remaining > 0)
        return;
    if (_refusal)
        _finish(*_refusal);
    else if (_reader->state() != MultipartReader::State::Done)
        _finish(Reply::failure(ApiError::badRequest(QStringLiteral("缺少文件"))));
    else
        _finish(Reply::guarded([this] {
            // Flushed before storing, so the store function sees every received byte.
            if (!_content.flush())
                throw std::runtime_error("cannot write a staging file");
            return _store(_userId, _content);
        }));
}

void UploadReceiver::_finish(const Reply &reply)
{
    // Guards against a second answer on the same socket.
    if (_answered)
        return;
    _answered = true;
    disconnect(&_socket, &QTcpSocket::readyRead, this, &UploadReceiver::_read);
    const auto status = reply.send(_socket);
    // The path is percent-encoded with '/' kept, matching how the router logs its paths.
    logRequest(_head.method, QString::fromLatin1(QUrl::toPercentEncoding(_head.path, "/")), int(status),
               _timer.elapsed());
}

} // namespace parlo
