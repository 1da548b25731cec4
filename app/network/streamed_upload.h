// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/cancel_token.h"
#include "network/http_response_reader.h"
#include "network/phase_clock.h"
#include "network/upload_source.h"

#include <QFutureWatcher>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace parlo {

// One POST with a large body, written straight to its own connection in big pieces
// as the socket drains: the transport of the HTTP client writes an upload in small
// pieces and hops threads for each, which made large uploads several times slower.
// Enforces the same connect, send and receive limits; follows no redirect.
class StreamedUpload final : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    struct Request {
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray prefix; // sent before the source's bytes
        std::unique_ptr<UploadSource> source;
        QByteArray suffix; // and after them
    };

    StreamedUpload(Request request, TimeLimits limits, Progress onSendProgress,
                   QPointer<CancelToken> cancelToken);

    void start();
    // Ends the upload, failed as cancelled, unless it has already finished.
    void cancel() { _fail(NetworkFailure::Kind::Cancelled); }
    bool isFinished() const { return _finished; }
    // Once finished: the failure of the transport, if any, else the response.
    const std::optional<NetworkFailure> &failure() const { return _failure; }
    // What the source raised while making a piece, which ended the upload.
    std::exception_ptr sourceError() const { return _sourceError; }
    const HttpResponseReader &response() const { return _response; }

signals:
    void finished();

private:
    using Phase = PhaseClock::Phase;

    void _connected();
    void _pump();
    bool _write(const QFuture<QByteArray> &piece);
    void _bytesWritten(qint64 count);
    void _read();
    void _socketError(QAbstractSocket::SocketError error);
    void _fail(NetworkFailure::Kind kind);
    void _finish();

    Request _request;
    Progress _onSendProgress;
    QPointer<CancelToken> _cancelToken;
    std::unique_ptr<QTcpSocket> _socket;
    PhaseClock _clock;
    QFutureWatcher<QByteArray> _pending;
    HttpResponseReader _response;
    qint64 _headSize = 0;
    qint64 _bodySize = 0;
    qint64 _sent = 0; // of everything, the request head too
    bool _pulling = false;
    bool _sourceDone = false;
    bool _finished = false;
    bool _certificateRejected = false;
    std::optional<NetworkFailure> _failure;
    std::exception_ptr _sourceError;
};

} // namespace parlo
