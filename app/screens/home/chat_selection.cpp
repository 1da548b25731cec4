// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/home/chat_selection.h"

namespace parlo {

QString ChatSelection::key() const
{
    if (!peerId)
        return {};
    // The kind keeps a friend chat and an own-device chat with the same peer id apart.
    const QString kind = isSelf ? QStringLiteral("self") : QStringLiteral("peer");
    return QStringLiteral("%1_%2_%3").arg(kind, QString::number(*peerId), deviceId.value_or(QString()));
}

bool ChatSelection::shows(const Conversation &row) const
{
    // Own-device rows match on the device id; friend rows match on the peer id.
    if (row.isOwnDevice())
        return isSelf && deviceId == row.deviceId;
    return !isSelf && peerId == row.peerId;
}

} // namespace parlo
