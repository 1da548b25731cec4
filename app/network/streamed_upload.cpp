// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/streamed_upload.h"

#include "network/failure_kinds.h"

#include <QSslSocket>
#include <QUnhandledException>

namespace parlo {

namespace {

// Enough queued on the socket to keep the line busy while the next piece is made.
constexpr qint64 queuedLimit = qint64(4) << 20;

QByteArray hostHeader(const QUrl &url, int defaultPort)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // An IPv6 literal holds colons and needs brackets in the Host header, so "::1" becomes
    // "[::1]".
    if (host.contains(':'))
        host = '[' + host + ']';
    // The port is added only when it differs from the scheme's default: https on port 8443 gives
    // "host:8443", on 443 or with no port just "host".
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

} // namespace

StreamedUpload::StreamedUpload(Request request, TimeLimits limits, Progress onSendProgress,
                               QPointer<CancelToken> cancelToken)
    : _request(std::move(request)), _onSendProgress(std::move(onSendProgress)),
      _cancelToken(std::move(cancelToken)), _clock(limits)
{
    // This total is sent as Content-Length, so the source has to yield exactly size() bytes for
    // the declared length to match what goes out.
    _bodySize = _request.prefix.size() + _request.source->size() + _request.suffix.size();
    connect(&_clock, &PhaseClock::expired, this, &StreamedUpload::_fail);
    connect(&_pending, &QFutureWatcher<QByteArray>::finished, this, [this] {
        // The awaited piece has arrived: the flag is cleared before writing so that _pump may pull
        // the next one, and a failed write leaves pumping stopped.
        _pulling = false;
        if (_write(_pending.future()))
            _pump();
    });
    // Plain HTTP goes on a plain socket: a TLS socket in plain mode copies every piece once more.
    if (_request.url.scheme() == QLatin1String("https")) {
        auto tls = std::make_unique<QSslSocket>();
        connect(tls.get(), &QSslSocket::encrypted, this, &StreamedUpload::_connected);
        // Only recorded here; failureKind uses it to classify the socket error that ends the
        // connection.
        connect(tls.get(), &QSslSocket::sslErrors, this, [this] { _certificateRejected = true; });
        _socket = std::move(tls);
    } else {
        _socket = std::make_unique<QTcpSocket>();
        connect(_socket.get(), &QTcpSocket::connected, this, &StreamedUpload::_connected);
    }
    connect(_socket.get(), &QTcpSocket::bytesWritten, this, &StreamedUpload::_bytesWritten);
    connect(_socket.get(), &QTcpSocket::readyRead, this, &StreamedUpload::_read);
    connect(_socket.get(), &QTcpSocket::errorOccurred, this, &StreamedUpload::_socketError);
}

void StreamedUpload::start()
{
    if (_cancelToken) {
        connect(_cancelToken, &CancelToken::cancelled, this,
                [this] { _fail(NetworkFailure::Kind::Cancelled); });
        // The signal is connected first, and a token already cancelled fails the upload at once,
        // before any connection is made.
        if (_cancelToken->isCancelled()) {
            _fail(NetworkFailure::Kind::Cancelled);
            return;
        }
    }
    _clock.start();
    const QUrl &url = _request.url;
    if (auto *tls = qobject_cast<QSslSocket *>(_socket.get()))
        tls->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else
        _socket->connectToHost(url.host(), quint16(url.port(80)));
}

void StreamedUpload::_connected()
{
    const QUrl &url = _request.url;
    const bool tls = url.scheme() == QLatin1String("https");
    QByteArray head =
        "POST " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    head += " HTTP/1.1\r\nHost: " + hostHeader(url, tls ? 443 : 80) + "\r\n";
    for (const auto &[name, value] : _request.headers)
        head += name + ": " + value + "\r\n";
    // With "Connection: close" the server ends the connection after its answer, which lets a body
    // framed by the close be finished through _response.close().
    head += "Content-Length: " + QByteArray::number(_bodySize) + "\r\nConnection: close\r\n\r\n";
    // Kept so that _bytesWritten can subtract the head from _sent and report progress of the body
    // only.
    _headSize = head.size();
    _socket->write(head + _request.prefix);
    _clock.enter(Phase::Sending);
    _pump();
}

void StreamedUpload::_pump()
{
    // Pieces are pulled while fewer than queuedLimit (4 MiB) bytes wait on the socket and no piece
    // is outstanding; each bytesWritten calls back here as the socket drains.
    while (!_finished && !_pulling && !_sourceDone && _socket->bytesToWrite() < queuedLimit) {
        const QFuture<QByteArray> piece = _request.source->next();
        // A piece still being made is handed to _pending, whose finished handler writes it and
        // resumes pumping.
        if (!piece.isFinished()) {
            _pulling = true;
            _pending.setFuture(piece);
            return;
        }
        if (!_write(piece))
            return;
    }
}

// False when the upload cannot go on.
bool StreamedUpload::_write(const QFuture<QByteArray> &piece)
{
    if (_finished)
        return false;
    QByteArray bytes;
    try {
        bytes = piece.result();
    } catch (const QUnhandledException &unhandled) {
        // A worker's own exception arrives wrapped.
        _sourceError = unhandled.exception();
    } catch (...) {
        _sourceError = std::current_exception();
    }
    if (_sourceError) {
        _fail(NetworkFailure::Kind::Other);
        return false;
    }
    // An empty piece ends the source: the suffix is queued and no further piece is pulled.
    if (bytes.isEmpty()) {
        _sourceDone = true;
        _socket->write(_request.suffix);
    } else {
        _socket->write(bytes);
    }
    return true;
}

void StreamedUpload::_bytesWritten(qint64 count)
{
    // Once Receiving, written bytes no longer count or move the clock.
    if (_clock.phase() != Phase::Sending)
        return;
    _sent += count;
    // Example: head 200 bytes, body 1000, _sent 700 gives 500 of 1000; while only head bytes are
    // written the result is 0 and no progress is reported.
    const qint64 sent = std::clamp<qint64>(_sent - _headSize, 0, _bodySize);
    if (_onSendProgress && sent > 0)
        _onSendProgress(sent, _bodySize);
    if (_finished)
        return;
    // When the suffix is queued and the socket holds nothing more, the receive limit starts; any
    // other progress restarts the send limit.
    if (_sourceDone && _socket->bytesToWrite() == 0)
        _clock.enter(Phase::Receiving);
    else
        _clock.enter(Phase::Sending); // progress restarts the limit
    _pump();
}

void StreamedUpload::_read()
{
    // A server may answer before it has read everything, refusing the upload.
    // The answer must arrive whole within the receive limit: bytes do not restart it.
    if (_response.feed(_socket->readAll()) != HttpResponseReader::State::Reading)
        _finish();
}

void StreamedUpload::_socketError(QAbstractSocket::SocketError error)
{
    // A close after the answer can end a body framed by the connection: bytes still waiting are
    // fed first, then close() tells whether the response is whole.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        _read();
        if (_response.close() == HttpResponseReader::State::Done)
            _finish();
        else
            _fail(NetworkFailure::Kind::Other);
        return;
    }
    _fail(failureKind(error, _certificateRejected));
}

void StreamedUpload::_fail(NetworkFailure::Kind kind)
{
    // Only the first failure is kept; anything after the upload has finished is ignored.
    if (_finished)
        return;
    _failure = NetworkFailure(kind);
    _finish();
}

void StreamedUpload::_finish()
{
    if (_finished)
        return;
    // An answer that cannot be read, or is larger than any answer can be.
    if (!_failure && _response.state() != HttpResponseReader::State::Done)
        _failure = NetworkFailure(NetworkFailure::Kind::BadResponse, _response.status());
    _finished = true;
    _clock.stop();
    // Signals are detached before the abort, so whatever the socket reports while closing reaches
    // no handler here; _finished guards that finished is emitted once.
    _socket->disconnect(this);
    _socket->abort();
    emit finished();
}

} // namespace parlo
