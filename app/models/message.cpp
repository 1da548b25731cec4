// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/message.h"

#include "models/record_reader.h"

namespace parlo {

Message Message::fromJson(const nlohmann::json &record)
{
    const RecordReader r(record);
    Message m;
    // id, senderId, receiverId, type, content and createdAt must be present and non-null, or the
    // read throws RecordFormatError. The other keys are optional.
    m.id = r.requiredInteger("id");
    m.senderId = r.requiredInteger("senderId");
    m.receiverId = r.requiredInteger("receiverId");
    m.type = r.requiredText("type");
    m.content = r.requiredText("content");
    m.metadata = r.text("metadata");
    // A missing or null status reads as "normal", the same as the field's default.
    m.status = r.text("status").value_or(QStringLiteral("normal"));
    m.burnAfter = r.boolean("burnAfter").value_or(false);
    m.createdAt = r.requiredTime("createdAt");
    m.senderDeviceId = r.text("senderDeviceId");
    // A targetDeviceId of the wrong type still fails the whole record, even though the value is
    // dropped.
    r.text("targetDeviceId"); // checked, not kept
    return m;
}

} // namespace parlo
