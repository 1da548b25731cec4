// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/conversation.h"

#include "models/display_name.h"
#include "models/record_reader.h"

#include <QCoreApplication>

namespace parlo {

QString Conversation::displayName() const
{
    // An own-device row shows the device's name, falling back to a translated generic label when
    // the server gave none; it never uses the peer's nickname or user name.
    if (isOwnDevice())
        return deviceName.value_or(QCoreApplication::translate("Conversation", "设备"));
    return nicknameOr(peerNickname, peerUsername);
}

Conversation Conversation::fromJson(const nlohmann::json &record)
{
    // Throws RecordFormatError when the record is not a JSON object. Every key read below also
    // throws when it is present with the wrong type.
    const RecordReader r(record);
    Conversation c;
    // Only peerId must be present. A missing user name or key becomes empty text, and other
    // missing keys become false or nullopt.
    c.peerId = r.requiredInteger("peerId");
    c.peerUsername = r.text("peerUsername").value_or(QString());
    c.peerIdPub = r.text("peerIdPub").value_or(QString());
    // Checked so that a malformed row fails like any other, though the client shows neither.
    r.integer("lastMessageId");
    r.text("lastMessageContent");
    c.lastMessageType = r.text("lastMessageType");
    c.lastMessageTime = r.time("lastMessageTime");
    c.online = r.boolean("online").value_or(false);
    c.deviceId = r.text("deviceId");
    c.deviceName = r.text("deviceName");
    c.peerNickname = r.text("peerNickname");
    c.peerAvatar = r.text("peerAvatar");
    return c;
}

} // namespace parlo
