// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// Reading the members of a server result whose shape the client relies on. A
// missing member or one of another type raises ApiException: the server's
// answer is unusable, whatever the request was.
QString requireString(const nlohmann::json &value);
QString requireString(const nlohmann::json &result, const char *key);
qint64 requireInteger(const nlohmann::json &result, const char *key);
const nlohmann::json &requireArray(const nlohmann::json &result);
const nlohmann::json &requireObjectArray(const nlohmann::json &result);

// A member that may be absent or null: nothing unless it is a string.
std::optional<QString> optionalString(const nlohmann::json &result, const char *key);

} // namespace parlo
