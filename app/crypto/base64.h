// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace parlo {

// Standard alphabet with "=" padding, the only form peers and the server exchange.
QString encodeBase64(const QByteArray &bytes);

// Raises CryptoFormatError unless `text` is standard, padded Base64 without blanks.
QByteArray decodeBase64(QStringView text);
// The same into `bytes`, whose buffer is reused when it is large enough: a history decodes
// a text per message.
void decodeBase64Into(QStringView text, QByteArray &bytes);

} // namespace parlo
