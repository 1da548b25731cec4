// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace parlo {

// Reads a multipart/form-data body as it arrives and copies the content of
// the part with the given name into `sink`, keeping only a few bytes back.
class MultipartReader final {
public:
    enum class State { Reading, Done, Malformed, TooLarge, WriteFailed };

    // The boundary of a multipart/form-data Content-Type; empty when there is none.
    static QByteArray boundaryOf(const QByteArray &contentType);

    MultipartReader(const QByteArray &boundary, QByteArray partName, QIODevice &sink, qint64 maxSize);

    // Takes the next piece of the body; returns the state after it.
    State feed(QByteArrayView chunk);
    State state() const { return _state; }

private:
    enum class Step { Preamble, AfterDelimiter, PartHeaders, Content, SkipPart };

    bool _advance();
    bool _emit(QByteArrayView bytes);

    QByteArray _delimiter;
    QByteArray _partName;
    QIODevice &_sink;
    qint64 _maxSize;
    QByteArray _pending;
    Step _step = Step::Preamble;
    State _state = State::Reading;
    bool _found = false;
    qint64 _written = 0;
};

} // namespace parlo
