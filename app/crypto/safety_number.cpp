// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/safety_number.h"

#include "crypto/primitives.h"

#include <QtEndian>
#include <utility>

namespace parlo {

namespace {

// Our format, version 0: for each side h = SHA-512(version as 2 big-endian bytes |
// public key | decimal user id in UTF-8), then 5200 times h = SHA-512(h | public key);
// the first 30 bytes of h as six 40-bit big-endian numbers, each modulo 100000 as five
// digits. The side with the smaller user id comes first. The iterations make a forged
// key with a matching number costly to search for.
constexpr quint16 formatVersion = 0;
constexpr int iterations = 5200;
constexpr int chunks = 6;
constexpr int chunkBytes = 5;
constexpr int groupDigits = 5;

QString sideDigits(const SafetyParty &side)
{
    crypto::requireSize(side.publicKey, crypto::keySize, "identity public key");
    QByteArray version(2, Qt::Uninitialized);
    qToBigEndian(formatVersion, version.data());
    QByteArray hash = crypto::sha512(version + side.publicKey + QByteArray::number(side.userId));
    for (int i = 0; i < iterations; ++i)
        hash = crypto::sha512(hash + side.publicKey);
    QString digits;
    for (int chunk = 0; chunk < chunks; ++chunk) {
        quint64 value = 0;
        for (int i = 0; i < chunkBytes; ++i)
            value = (value << 8) | quint8(hash[chunk * chunkBytes + i]);
        digits += QStringLiteral("%1").arg(value % 100000, groupDigits, 10, QLatin1Char('0'));
    }
    return digits;
}

} // namespace

QString safetyNumber(const SafetyParty &one, const SafetyParty &other)
{
    const bool oneFirst =
        one.userId != other.userId ? one.userId < other.userId : one.publicKey <= other.publicKey;
    const SafetyParty &first = oneFirst ? one : other;
    const SafetyParty &second = oneFirst ? other : one;
    return sideDigits(first) + sideDigits(second);
}

QStringList safetyNumberGroups(const QString &digits)
{
    QStringList groups;
    for (qsizetype at = 0; at < digits.size(); at += groupDigits)
        groups << digits.mid(at, groupDigits);
    return groups;
}

} // namespace parlo
