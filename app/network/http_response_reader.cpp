// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/http_response_reader.h"

#include <QList>
#include <algorithm>

namespace parlo {

namespace {
// This limit is checked only while no line break has arrived. A status, header or chunk-size line
// that grows past 16 KiB fails the reader instead of buffering without bound.
constexpr qsizetype maxLine = 16 * 1024;
} // namespace

HttpResponseReader::State HttpResponseReader::feed(QByteArrayView bytes)
{
    // Once Done or Malformed, the reader ignores further bytes and returns the final state.
    if (_state != State::Reading)
        return _state;
    _pending.append(bytes);
    // Steps run until one needs more bytes or the state leaves Reading.
    while (_state == State::Reading && _advance()) {
    }
    return _state;
}

HttpResponseReader::State HttpResponseReader::close()
{
    // At end of stream, only a close-delimited body counts as complete. Ending inside the headers,
    // mid-chunk or short of Content-Length is Malformed.
    if (_state == State::Reading)
        _state = _step == Step::UntilClose ? State::Done : State::Malformed;
    return _state;
}

// One step over `_pending`; false when it needs more bytes.
bool HttpResponseReader::_advance()
{
    QByteArray line;
    switch (_step) {
    case Step::StatusLine:
        if (!_line(line))
            return false;
        return _statusLine(line);
    case Step::Headers:
        if (!_line(line))
            return false;
        return line.isEmpty() ? _startBody() : _header(line);
    case Step::FixedBody:
    case Step::ChunkData:
    case Step::UntilClose:
        // A fixed-length body or a chunk takes at most `_left` bytes; a close-delimited body takes
        // everything pending.
        return _take(_step == Step::UntilClose ? _pending.size() : _left);
    case Step::ChunkSize: {
        if (!_line(line))
            return false;
        bool ok = false;
        // Chunk extensions after ';' are dropped and the size is read as hex, so '1a;x=y' gives
        // 26.
        _left = line.split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || _left < 0) {
            _fail();
            return false;
        }
        // A zero-size chunk ends the data, and trailers are then read up to a blank line.
        _step = _left == 0 ? Step::Trailers : Step::ChunkData;
        return true;
    }
    case Step::ChunkEnd:
        if (!_line(line))
            return false;
        // The data of each chunk must be followed directly by an empty line.
        if (!line.isEmpty()) {
            _fail();
            return false;
        }
        _step = Step::ChunkSize;
        return true;
    case Step::Trailers:
        if (!_line(line))
            return false;
        // Trailer fields are read and discarded until the blank line.
        if (line.isEmpty())
            _state = State::Done;
        return true;
    }
    return false;
}

// Takes one line, without its line break, off `_pending`.
bool HttpResponseReader::_line(QByteArray &line)
{
    const qsizetype end = _pending.indexOf('\n');
    if (end < 0) {
        if (_pending.size() > maxLine)
            _fail();
        return false;
    }
    // A bare '\n' is accepted as a line break as well as CRLF.
    line = _pending.first(end);
    if (line.endsWith('\r'))
        line.chop(1);
    _pending.remove(0, end + 1);
    return true;
}

bool HttpResponseReader::_statusLine(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    bool ok = false;
    // Only HTTP/1.x status lines are read: 'HTTP/1.1 200 OK' gives 200. A missing or non-numeric
    // code leaves ok false.
    _status = parts.size() >= 2 && line.startsWith("HTTP/1.") ? parts[1].toInt(&ok) : 0;
    if (!ok || _status < 100 || _status > 999) {
        _fail();
        return false;
    }
    _step = Step::Headers;
    return true;
}

bool HttpResponseReader::_header(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    // A line with no colon, or with an empty name, fails.
    if (colon <= 0) {
        _fail();
        return false;
    }
    const QByteArray name = line.first(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-type") {
        _contentType = value;
    } else if (name == "content-length") {
        bool ok = false;
        // A repeated Content-Length overwrites the earlier one; a negative or non-numeric value
        // fails.
        _length = value.toLongLong(&ok);
        if (!ok || _length < 0) {
            _fail();
            return false;
        }
    } else if (name == "transfer-encoding") {
        // Only the last coding is checked, so 'gzip, chunked' counts as chunked.
        _chunked = value.toLower().endsWith("chunked");
    }
    return true;
}

bool HttpResponseReader::_startBody()
{
    if (_status < 200) {
        // An interim answer; the real one follows.
        QByteArray rest = std::move(_pending);
        *this = HttpResponseReader(_maxBody);
        // A 1xx answer is dropped whole. The reader is reset with the same body limit, and only
        // the unread bytes are kept; they begin the next status line.
        _pending = std::move(rest);
        return true;
    }
    // 204 and 304 carry no body whatever their headers say. Returning false stops the loop with
    // the state Done.
    if (_status == 204 || _status == 304) {
        _state = State::Done;
        return false;
    }
    // Chunked encoding wins over Content-Length. A declared length above `_maxBody` fails before
    // any body byte is read.
    if (_chunked) {
        _step = Step::ChunkSize;
    } else if (_length >= 0) {
        if (_length > _maxBody) {
            _fail();
            return false;
        }
        _left = _length;
        _step = Step::FixedBody;
    } else {
        // With neither header, the body runs until close() is called.
        _step = Step::UntilClose;
    }
    return true;
}

bool HttpResponseReader::_take(qsizetype wanted)
{
    const qsizetype taken = std::min(wanted, _pending.size());
    // The cap applies to the total held so far, so chunked and close-delimited bodies are limited
    // too. For example, 900 bytes held plus 1,000 pending against a limit of 1,500 fails.
    if (_body.size() + taken > _maxBody) {
        _fail();
        return false;
    }
    _body.append(_pending.first(taken));
    _pending.remove(0, taken);
    _left -= taken;
    // False waits for more bytes. A close-delimited body never finishes here.
    if (_step == Step::UntilClose || _left > 0)
        return false;
    // A fully read chunk moves on to its closing line break; a fully read fixed body is Done.
    if (_step == Step::ChunkData) {
        _step = Step::ChunkEnd;
        return true;
    }
    _state = State::Done;
    return false;
}

} // namespace parlo
