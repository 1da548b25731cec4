// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversations.h"

#include "connection_registry.h"
#include "database.h"
#include "records.h"

#include <algorithm>

namespace parlo {

namespace {

// Every friend with the latest message, if any: the friend's user columns, then the message.
// A friend just added is listed too, so that the new conversation can be opened at once.
const char *const friendRows = R"(
SELECT %1, %2 FROM friendships f
JOIN users u ON u.id = f.friend_id
LEFT JOIN messages m ON m.id = (
  SELECT MAX(id) FROM messages
  WHERE (sender_id = f.user_id AND receiver_id = f.friend_id)
     OR (sender_id = f.friend_id AND receiver_id = f.user_id))
WHERE f.user_id = ?
ORDER BY f.rowid)";

// Latest message per other own device talking with `myDeviceId`.
const char *const deviceRows = R"(
SELECT latest.device_id, dv.device_name, %1 FROM (
  SELECT CASE WHEN sender_device_id = ? THEN target_device_id ELSE sender_device_id END AS device_id,
         MAX(id) AS last_id
  FROM messages
  WHERE sender_id = ? AND receiver_id = ? AND (sender_device_id = ? OR target_device_id = ?)
  GROUP BY 1) latest
JOIN messages m ON m.id = latest.last_id
LEFT JOIN devices dv ON dv.user_id = ? AND dv.device_id = latest.device_id
WHERE latest.device_id IS NOT NULL AND latest.device_id <> ?)";

// Turns the message columns that begin at index `first` into the four lastMessage* keys. A null
// first column means the LEFT JOIN matched no message, so all four keys are set to null rather
// than left out. That keeps every row the same shape for the sort below.
nlohmann::json lastMessageFields(const QSqlQuery &row, int first)
{
    if (row.isNull(first))
        return {{"lastMessageId", nullptr},
                {"lastMessageType", nullptr},
                {"lastMessageContent", nullptr},
                {"lastMessageTime", nullptr}};
    const nlohmann::json m = records::message(row, first);
    return {{"lastMessageId", m["id"]},
            {"lastMessageType", m["type"]},
            {"lastMessageContent", m["content"]},
            {"lastMessageTime", m["createdAt"]}};
}

} // namespace

void Conversations::addRoutes(Router &router)
{
    router.add(Router::Method::Get, QStringLiteral("/api/conversations"), Router::Access::Member,
               [this](const Call &c) { return _list(c); });
}

Reply Conversations::_list(const Call &call)
{
    const qint64 me = call.userId();
    std::vector<nlohmann::json> rows;

    // The loop reads the user columns at positions 0 to 4 (id, username, id_pub, nickname, avatar)
    // and the message columns from 5 onward, so records::userColumns must yield exactly those five
    // columns in that order.
    QSqlQuery friends =
        _db.exec(QString::fromUtf8(friendRows)
                     .arg(QLatin1String(records::userColumns), QLatin1String(records::messageColumns)),
                 {me});
    while (friends.next()) {
        // The message keys come first, and update() then adds the peer keys; none of the names
        // overlap. Friend rows always carry null deviceId and deviceName, which is how a client
        // tells them apart from device rows.
        nlohmann::json row = lastMessageFields(friends, 5);
        row.update({{"peerId", friends.value(0).toLongLong()},
                    {"peerUsername", friends.value(1).toString().toStdString()},
                    {"peerIdPub", friends.value(2).toString().toStdString()},
                    {"peerNickname", records::text(friends.value(3))},
                    {"peerAvatar", records::text(friends.value(4))},
                    {"online", _registry.isOnline(friends.value(0).toLongLong())},
                    {"deviceId", nullptr},
                    {"deviceName", nullptr}});
        rows.push_back(std::move(row));
    }

    // Device rows are built only when a non-empty myDeviceId query value is given; without one the
    // list holds friend rows alone.
    const QString myDevice = call.query(QStringLiteral("myDeviceId")).value_or(QString());
    if (!myDevice.isEmpty()) {
        // The caller's own profile is read once and reused for every device row, because the peer
        // of a device conversation is the caller.
        QSqlQuery self = _db.exec(
            QStringLiteral("SELECT username, id_pub, nickname, avatar FROM users WHERE id = ?"), {me});
        self.next();
        // Values are bound by position and must follow the placeholders in deviceRows: myDevice
        // for the CASE, me as sender and me as receiver, myDevice twice for the device filter, me
        // for the devices join, and myDevice for the self-exclusion.
        QSqlQuery devices =
            _db.exec(QString::fromUtf8(deviceRows).arg(QLatin1String(records::messageColumns)),
                     {myDevice, me, me, myDevice, myDevice, me, myDevice});
        while (devices.next()) {
            const QString deviceId = devices.value(0).toString();
            // The device id sits at column 0 and the device name at column 1, so the message
            // columns start at 2.
            nlohmann::json row = lastMessageFields(devices, 2);
            row.update({{"peerId", me},
                        {"peerUsername", self.value(0).toString().toStdString()},
                        {"peerIdPub", self.value(1).toString().toStdString()},
                        {"peerNickname", records::text(self.value(2))},
                        {"peerAvatar", records::text(self.value(3))},
                        {"online", _registry.isDeviceOnline(me, deviceId)},
                        {"deviceId", deviceId.toStdString()},
                        {"deviceName", records::text(devices.value(1))}});
            rows.push_back(std::move(row));
        }
    }

    // Newest message first; friends without one last, in the order they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const nlohmann::json &a, const nlohmann::json &b) {
        // A row without a message counts as id 0, below any AUTOINCREMENT id. For example, ids 12,
        // null and 7 sort to 12, 7, null. Every device row has a message because its inner join
        // requires one.
        const auto newest = [](const nlohmann::json &row) {
            const nlohmann::json &id = row["lastMessageId"];
            return id.is_null() ? qint64(0) : id.get<qint64>();
        };
        return newest(a) > newest(b);
    });
    return Reply::data(rows);
}

} // namespace parlo
