// SPDX-License-Identifier: GPL-3.0-or-later
#include "records.h"

#include "connection_registry.h"

namespace parlo::records {

// Milliseconds and a fixed UTC offset give strings of one width for four-digit years, so comparing
// two stored timestamps as text orders them in time.
QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

nlohmann::json text(const QVariant &value)
{
    // NULL is checked before converting, because toString on a null QVariant gives an empty string
    // and the client could not tell a missing value from an empty one.
    if (value.isNull())
        return nullptr;
    return value.toString().toStdString();
}

nlohmann::json id(const QVariant &value)
{
    if (value.isNull())
        return nullptr;
    return value.toLongLong();
}

nlohmann::json friendRecord(const QSqlQuery &row, const ConnectionRegistry &online, int first)
{
    // The id is read once and serves as both the "id" field and the key for the online lookup.
    const qint64 userId = row.value(first).toLongLong();
    // Offsets follow records::userColumns from `first`: with first = 2, id is read at column 2 and
    // avatar at 6; only nickname and avatar may come out null.
    return {
        {"id", userId},
        {"username", row.value(first + 1).toString().toStdString()},
        {"idPub", row.value(first + 2).toString().toStdString()},
        {"online", online.isOnline(userId)},
        {"nickname", text(row.value(first + 3))},
        {"avatar", text(row.value(first + 4))},
    };
}

nlohmann::json message(const QSqlQuery &row, int first)
{
    // Offsets follow records::messageColumns from `first`: with first = 0, id is column 0 and
    // target_device_id column 10; metadata and both device ids may be null.
    return {
        {"id", row.value(first).toLongLong()},
        {"senderId", row.value(first + 1).toLongLong()},
        {"receiverId", row.value(first + 2).toLongLong()},
        {"type", row.value(first + 3).toString().toStdString()},
        {"content", row.value(first + 4).toString().toStdString()},
        {"metadata", text(row.value(first + 5))},
        {"status", row.value(first + 6).toString().toStdString()},
        {"burnAfter", row.value(first + 7).toBool()},
        {"createdAt", row.value(first + 8).toString().toStdString()},
        {"senderDeviceId", text(row.value(first + 9))},
        {"targetDeviceId", text(row.value(first + 10))},
    };
}

} // namespace parlo::records
