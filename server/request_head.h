// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <optional>

namespace parlo {

// The request line and headers of an HTTP/1.1 request, as far as the upload
// gate needs them to pick a route before the body arrives.
struct RequestHead {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    qsizetype size = 0;                    // bytes up to and including the blank line

    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
};

// Nothing while `data` does not yet hold a whole head; an empty method when
// it holds one that is malformed.
std::optional<RequestHead> parseRequestHead(QByteArrayView data);

} // namespace parlo
