// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/conversation.h"
#include "models/friend.h"
#include "models/message.h"
#include "printer.h"
#include "services/session_store.h"

#include <optional>

namespace parlo::cli {

// The records the commands print; the JSON keys and their order are what scripts rely on.
Record accountRecord(const SessionData &session);
Record friendRecord(const Friend &friend_);
Record conversationRecord(const Conversation &conversation);
// `text`: a text message's plain text, a file's name, nothing for a recalled message.
Record messageRecord(const Message &message, const std::optional<QString> &text);
Record deviceNameRecord(const std::optional<QString> &deviceName);
Record pathRecord(const QString &key, const QString &path);

nlohmann::ordered_json optionalText(const std::optional<QString> &text);
// ISO 8601 in UTC, with milliseconds.
std::string timeText(const QDateTime &time);

} // namespace parlo::cli
