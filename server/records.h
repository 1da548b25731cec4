// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>

namespace parlo {

class ConnectionRegistry;

// The JSON records the client reads, built from database rows.
namespace records {

// Timestamps are stored and sent as ISO 8601 UTC with milliseconds.
QString now();

nlohmann::json text(const QVariant &value); // a string, or null for NULL
nlohmann::json id(const QVariant &value);   // an integer, or null for NULL

// Columns to select (with table alias `u`) for `friendRecord`.
inline constexpr const char *userColumns = "u.id, u.username, u.id_pub, u.nickname, u.avatar";
nlohmann::json friendRecord(const QSqlQuery &row, const ConnectionRegistry &online, int first = 0);

// Columns to select (with table alias `m`) for `message`.
inline constexpr const char *messageColumns =
    "m.id, m.sender_id, m.receiver_id, m.type, m.content, m.metadata, m.status, m.burn_after, "
    "m.created_at, m.sender_device_id, m.target_device_id";
nlohmann::json message(const QSqlQuery &row, int first = 0);

} // namespace records

} // namespace parlo
