// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

// The first byte of an input picks the size of the pieces that the rest
// arrives in, as a network would cut it; `feed` gets each piece in turn
// and stops the run by returning false.
template <typename Feed> void inPieces(const std::uint8_t *data, std::size_t size, Feed feed)
{
    if (size == 0)
        return;
    const qsizetype piece = qsizetype(data[0]) + 1;
    const QByteArrayView rest(data + 1, qsizetype(size - 1));
    for (qsizetype at = 0; at < rest.size(); at += piece) {
        if (!feed(rest.sliced(at, std::min(piece, rest.size() - at))))
            return;
    }
}
