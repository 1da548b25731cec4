// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_log.h"

#include <cstdio>

namespace parlo {

void logRequest(const QByteArray &method, const QString &path, int status, qint64 milliseconds)
{
    // The path is converted to UTF-8 here; the method is written as given.
    std::fprintf(stderr, "%s %s %d %lldms\n", method.constData(), path.toUtf8().constData(), status,
                 static_cast<long long>(milliseconds));
    // Each line is flushed, so it appears at once even when standard error is buffered.
    std::fflush(stderr);
}

} // namespace parlo
