// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/base64.h"

#include <QByteArray>
#include <QString>

namespace parlo {

// The account's X25519 key pair, 32 bytes each.
struct KeyPairData {
    QByteArray privateKey;
    QByteArray publicKey;

    QString privateBase64() const { return encodeBase64(privateKey); }
    QString publicBase64() const { return encodeBase64(publicKey); }

    // Raises CryptoFormatError on damaged text. Lengths are not checked here: a wrong
    // one fails later, at key agreement.
    static KeyPairData fromBase64(const QString &privateText, const QString &publicText)
    {
        return {decodeBase64(privateText), decodeBase64(publicText)};
    }
};

} // namespace parlo
