// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlo {

// Where a forwarded message goes: a friend, or another device of the own account.
struct ForwardTarget {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(double peerId READ peerIdValue CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString publicKey MEMBER publicKey CONSTANT)
    // Empty for a friend.
    Q_PROPERTY(QString deviceId READ deviceIdText CONSTANT)

public:
    qint64 peerId = 0;               // for an own device, the user's own id
    QString name;                    // names the receiver in the confirmation
    QString publicKey;               // Base64; for an own device, the user's own key
    std::optional<QString> deviceId; // the own device; none for a friend

    double peerIdValue() const { return double(peerId); }
    QString deviceIdText() const { return deviceId.value_or(QString()); }
    bool operator==(const ForwardTarget &) const = default;
};

} // namespace parlo
