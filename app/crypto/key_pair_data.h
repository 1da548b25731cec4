#pragma once

#include <QByteArray>
#include <QString>

namespace parlo {

// The account's X25519 key pair, 32 bytes each.
struct KeyPairData {
    QByteArray privateKey;
    QByteArray publicKey;

    QString privateBase64() const { return QString::fromLatin1(privateKey.toBase64()); }
    QString publicBase64() const { return QString::fromLatin1(publicKey.toBase64()); }

    // Lengths are not checked here: a wrong one fails later, at key agreement.
    static KeyPairData fromBase64(const QString &privateText, const QString &publicText)
    {
        return {QByteArray::fromBase64(privateText.toLatin1()), QByteArray::fromBase64(publicText.toLatin1())};
    }
};

} // namespace parlo
