// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_head.h"

#include <QUrl>

namespace parlo {

std::optional<RequestHead> parseRequestHead(QByteArrayView data)
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    RequestHead head;
    // The size includes the four terminator bytes: a blank line found at offset 120 gives 124.
    head.size = end + 4;
    // Lines are split on '\n' and trimmed, which drops each trailing '\r'.
    const QList<QByteArray> lines = data.first(end).toByteArray().split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return RequestHead{};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no colon, or with an empty name, makes the head malformed; a repeated header
        // name keeps its last value.
        if (colon <= 0)
            return RequestHead{};
        head.headers.insert(lines[i].first(colon).trimmed().toLower(), lines[i].sliced(colon + 1).trimmed());
    }
    head.method = requestLine[0];
    // Only the percent-decoded path is kept; the query is dropped.
    head.path = QUrl::fromEncoded(requestLine[1]).path();
    return head;
}

} // namespace parlo
