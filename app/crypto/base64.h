// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace parlo {

// Standard alphabet with "=" padding, the only form peers and the server exchange.
QString encodeBase64(const QByteArray &bytes);

// Raises CryptoFormatError unless `text` is standard, padded Base64 without blanks.
QByteArray decodeBase64(const QString &text);

} // namespace parlo
