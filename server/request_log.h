// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace parlo {

// One line per request on standard error: method, path, status, milliseconds.
// Only the path is written: never a query value, a header or a body.
void logRequest(const QByteArray &method, const QString &path, int status, qint64 milliseconds);

} // namespace parlo
