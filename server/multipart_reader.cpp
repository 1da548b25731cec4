// SPDX-License-Identifier: GPL-3.0-or-later
#include "multipart_reader.h"

#include <QIODevice>
#include <QList>

namespace parlo {

namespace {

// Part headers may buffer up to 16 KiB; more than that with no blank line yet makes the body
// malformed.
constexpr qsizetype maxPartHeaders = 16 * 1024;

// Strips exactly one pair of surrounding quotes; a single `"` of size 1 is returned unchanged.
QByteArray unquoted(QByteArray value)
{
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

// The `name` parameter of a part's Content-Disposition header.
QByteArray partName(const QByteArray &headers)
{
    // Lines split on '\n' are trimmed, which also drops the '\r'. The header name is matched
    // case-insensitively, but `name=` is matched exactly, so `filename=` never matches.
    for (const QByteArray &line : headers.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.toLower().startsWith("content-disposition:"))
            continue;
        for (const QByteArray &param : l.split(';')) {
            const QByteArray p = param.trimmed();
            if (p.startsWith("name="))
                return unquoted(p.mid(5));
        }
    }
    return {};
}

} // namespace

QByteArray MultipartReader::boundaryOf(const QByteArray &contentType)
{
    const QList<QByteArray> params = contentType.split(';');
    // The first parameter must be the media type itself; a different type yields no boundary.
    if (params.first().trimmed().toLower() != "multipart/form-data")
        return {};
    for (const QByteArray &param : params) {
        const QByteArray p = param.trimmed();
        if (p.toLower().startsWith("boundary=")) {
            const QByteArray value = unquoted(p.mid(9));
            // The boundary length is capped at 70 characters, as RFC 2046 allows. A `boundary=`
            // with no value also returns empty, which callers treat as having no boundary.
            return value.size() <= 70 ? value : QByteArray();
        }
    }
    return {};
}

MultipartReader::MultipartReader(const QByteArray &boundary, QByteArray partName, QIODevice &sink,
                                 qint64 maxSize)
    : _delimiter("\r\n--" + boundary), _partName(std::move(partName)), _sink(sink), _maxSize(maxSize),
      // Every delimiter, the first one too, then starts with a line break.
      _pending("\r\n")
{
}

// Once the state has left Reading, later chunks are ignored and the final state is repeated.
MultipartReader::State MultipartReader::feed(QByteArrayView chunk)
{
    if (_state != State::Reading)
        return _state;
    _pending.append(chunk);
    while (_state == State::Reading && _advance()) {
    }
    return _state;
}

// One step over `_pending`; false when it needs more bytes.
bool MultipartReader::_advance()
{
    switch (_step) {
    case Step::Preamble:
    case Step::Content:
    case Step::SkipPart: {
        const qsizetype at = _pending.indexOf(_delimiter);
        // Without a delimiter, all but a possible delimiter's beginning is content.
        const qsizetype settled =
            at >= 0 ? at : std::max<qsizetype>(0, _pending.size() - _delimiter.size() + 1);
        // Only the wanted part's bytes reach the sink; the preamble and skipped parts are dropped.
        // A failed `_emit` has already set the state.
        if (_step == Step::Content && !_emit(QByteArrayView(_pending).first(settled)))
            return false;
        if (at < 0) {
            _pending.remove(0, settled);
            return false;
        }
        _pending.remove(0, at + _delimiter.size());
        // `_found` becomes true only once the wanted part's content has ended at a delimiter.
        _found = _found || _step == Step::Content;
        _step = Step::AfterDelimiter;
        return true;
    }
    case Step::AfterDelimiter:
        if (_pending.size() < 2)
            return false;
        // A "--" after a delimiter ends the body. It counts as Done only if the wanted part was
        // seen, otherwise the body is Malformed.
        if (_pending.startsWith("--")) {
            _state = _found ? State::Done : State::Malformed;
            return false;
        }
        if (!_pending.startsWith("\r\n")) {
            _state = State::Malformed;
            return false;
        }
        _pending.remove(0, 2);
        _step = Step::PartHeaders;
        return true;
    case Step::PartHeaders: {
        const qsizetype end = _pending.indexOf("\r\n\r\n");
        if (end < 0) {
            if (_pending.size() > maxPartHeaders)
                _state = State::Malformed;
            return false;
        }
        // Only the first part with the matching name is copied; any later part with the same name
        // is skipped.
        const bool wanted = !_found && partName(_pending.first(end)) == _partName;
        _pending.remove(0, end + 4);
        _step = wanted ? Step::Content : Step::SkipPart;
        return true;
    }
    }
    return false;
}

bool MultipartReader::_emit(QByteArrayView bytes)
{
    // The count includes these bytes before the check, so exactly `_maxSize` bytes are allowed and
    // one more is TooLarge.
    _written += bytes.size();
    if (_written > _maxSize) {
        _state = State::TooLarge;
        return false;
    }
    if (!bytes.isEmpty() && _sink.write(bytes.data(), bytes.size()) != bytes.size()) {
        _state = State::WriteFailed;
        return false;
    }
    return true;
}

} // namespace parlo
