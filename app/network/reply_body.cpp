// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/reply_body.h"

#include <QNetworkReply>
#include <algorithm>

namespace parlo {

namespace {

// A sink is given at most this much at a time: bounded pieces come from reused memory,
// where one growing buffer inside the transport would be fresh pages for every byte.
constexpr qint64 sinkPiece = qint64(1) << 20;

bool succeeded(const QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

// Where the body begins in the whole file: the start of a partial answer's range
// ("bytes FIRST-LAST/TOTAL"), else 0; -1 for a partial answer without a readable range.
qint64 bodyOffset(const QNetworkReply &reply)
{
    if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 206)
        return 0;
    const QByteArray range = reply.rawHeader("Content-Range");
    if (!range.startsWith("bytes ") || !range.contains('-'))
        return -1;
    bool ok = false;
    const qint64 first = range.mid(6, range.indexOf('-') - 6).toLongLong(&ok);
    return ok && first >= 0 ? first : -1;
}

} // namespace

ReplyBody::ReplyBody(QNetworkReply *reply, qint64 maxBytes, QPointer<DownloadSink> sink)
    : QObject(reply), _reply(reply), _maxBytes(maxBytes), _sink(std::move(sink))
{
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyBody::_checkAnnounced);
    connect(reply, &QNetworkReply::readyRead, this, [this] { _read(false); });
    if (_sink)
        connect(_sink, &DownloadSink::drained, this, [this] { _read(false); });
}

QByteArray ReplyBody::finish()
{
    _read(true);
    return std::exchange(_buffer, {});
}

void ReplyBody::_checkAnnounced()
{
    bool known = false;
    const qint64 announced = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > _maxBytes)
        _stop();
}

// Everything the reply holds when `all`; else what a sink can take now. Bytes of a
// failed response never reach a sink.
void ReplyBody::_read(bool all)
{
    if (_tooLarge)
        return;
    if (!_sink) {
        const qint64 available = _reply->bytesAvailable();
        if (available <= 0 || !_count(available))
            return;
        // Straight into the buffer's spare room: no temporary copy per chunk.
        const qsizetype start = _buffer.size();
        _buffer.resize(start + available);
        const qint64 got = _reply->read(_buffer.data() + start, available);
        _buffer.resize(start + std::max<qint64>(got, 0));
        return;
    }
    if (!succeeded(*_reply))
        return;
    _startSink();
    while ((all || !_sink->full()) && _reply->bytesAvailable() > 0) {
        const qint64 size = std::min(_reply->bytesAvailable(), sinkPiece);
        if (!_count(size))
            return;
        _sink->write(_reply->read(size));
    }
}

void ReplyBody::_startSink()
{
    if (_sinkStarted)
        return;
    _sinkStarted = true;
    bool known = false;
    const qint64 size = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // A compressed body arrives longer than announced.
    _sink->start(bodyOffset(*_reply), known && _reply->rawHeader("Content-Encoding").isEmpty() ? size : -1);
}

// False, and the reply aborted, once the body would pass its limit.
bool ReplyBody::_count(qint64 bytes)
{
    if (_received + bytes > _maxBytes) {
        _stop();
        return false;
    }
    _received += bytes;
    return true;
}

void ReplyBody::_stop()
{
    _tooLarge = true;
    _reply->abort();
}

} // namespace parlo
