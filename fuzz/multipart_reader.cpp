// SPDX-License-Identifier: GPL-3.0-or-later
#include "multipart_reader.h"

#include "pieces.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr qint64 maxSize = 4096;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // The reader is bound to a fixed boundary and field name and writes into an in-memory sink
    // capped at maxSize.
    parlo::MultipartReader reader("b0undary", "file", sink, maxSize);
    using State = parlo::MultipartReader::State;
    inPieces(data, size, [&](QByteArrayView piece) { return reader.feed(piece) == State::Reading; });
    // Any input at any piece size must leave at most maxSize bytes written, whether the reader
    // finished, refused or stopped midway.
    if (sink.size() > maxSize)
        std::abort(); // content past the cap must never reach the sink
    return 0;
}
