// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/friend.h"

#include "models/display_name.h"
#include "models/record_reader.h"

namespace parlo {

QString Friend::displayName() const
{
    // A nickname that is blank or only spaces falls back to the user name; for example, nickname "
    // " shows the user name.
    return nicknameOr(nickname, username);
}

Friend Friend::fromJson(const nlohmann::json &record)
{
    // Only id is required. A missing or null username or idPub becomes empty text, and a missing
    // online flag reads as false.
    const RecordReader r(record);
    Friend f;
    f.id = r.requiredInteger("id");
    f.username = r.text("username").value_or(QString());
    f.idPub = r.text("idPub").value_or(QString());
    f.online = r.boolean("online").value_or(false);
    f.nickname = r.text("nickname");
    f.avatar = r.text("avatar");
    return f;
}

} // namespace parlo
