// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/upload_source.h"

#include <QFuture>
#include <algorithm>

namespace parlo {

QFuture<QByteArray> BufferSource::next()
{
    constexpr qsizetype piece = qsizetype(1) << 20;
    const qsizetype size = std::min(piece, _bytes.size() - _offset);
    // A copy of the piece: the socket may keep what it is given longer than this source lives.
    QByteArray bytes(_bytes.constData() + _offset, size);
    _offset += size;
    return QtFuture::makeReadyFuture(std::move(bytes));
}

} // namespace parlo
