// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace parlo {

// The largest reply body held in memory: records or an avatar, never a file, which
// streams to disk instead.
inline constexpr qsizetype maxHeldBody = qsizetype(8) << 20;

// Reads one HTTP/1.1 response as it arrives: the status line, the headers and a body
// framed by Content-Length, by chunks, or by the end of the connection. Interim (1xx)
// responses are skipped. Only for small bodies: one larger than `maxBody` is an error,
// however it is framed.
class HttpResponseReader {
public:
    enum class State { Reading, Done, Malformed };

    explicit HttpResponseReader(qsizetype maxBody = maxHeldBody) : _maxBody(maxBody) {}

    State feed(QByteArrayView bytes);
    // The peer closed the connection: ends a body that runs to the end of it.
    State close();

    State state() const { return _state; }
    int status() const { return _status; }
    QByteArray contentType() const { return _contentType; }
    QByteArray body() const { return _body; }

private:
    enum class Step { StatusLine, Headers, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailers, UntilClose };

    bool _advance();
    bool _line(QByteArray &line);
    bool _statusLine(const QByteArray &line);
    bool _header(const QByteArray &line);
    bool _startBody();
    bool _take(qsizetype wanted);
    void _fail() { _state = State::Malformed; }

    qsizetype _maxBody;
    State _state = State::Reading;
    Step _step = Step::StatusLine;
    QByteArray _pending;
    int _status = 0;
    QByteArray _contentType;
    qint64 _length = -1;
    bool _chunked = false;
    qint64 _left = 0;
    QByteArray _body;
};

} // namespace parlo
