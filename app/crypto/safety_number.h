// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace parlo {

// One side of a conversation: its user id and raw 32-byte identity public key.
struct SafetyParty {
    qint64 userId = 0;
    QByteArray publicKey;
};

// The 60 digits both sides of a conversation compute alike from their identity keys
// and user ids, whichever side asks. Raises CryptoArgumentError for a key that is not
// 32 bytes.
QString safetyNumber(const SafetyParty &one, const SafetyParty &other);

// The digits in groups of five, as people read them aloud.
QStringList safetyNumberGroups(const QString &digits);

} // namespace parlo
