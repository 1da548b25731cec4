// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// One row of the conversation list: a friend, or another device of the own account.
struct Conversation {
    qint64 peerId = 0; // the receiver id when the conversation is opened
    QString peerUsername;
    QString peerIdPub;
    std::optional<QString> lastMessageType;
    std::optional<QDateTime> lastMessageTime; // local time
    bool online = false;                      // changes with presence, like Friend::online
    std::optional<QString> deviceId;          // set for a conversation with another own device
    std::optional<QString> deviceName;
    std::optional<QString> peerNickname;
    std::optional<QString> peerAvatar;

    bool isOwnDevice() const { return deviceId && !deviceId->isEmpty(); }
    QString displayName() const;
    bool operator==(const Conversation &) const = default;

    // Raises RecordFormatError.
    static Conversation fromJson(const nlohmann::json &record);
};

} // namespace parlo
