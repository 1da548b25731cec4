// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

struct Message {
    qint64 id = 0;
    qint64 senderId = 0;
    qint64 receiverId = 0;
    QString type; // "text", "image" or "file"
    // A text message's encrypted text; a file's name, in plain, for "image" and "file".
    QString content;
    std::optional<QString> metadata;           // JSON text of a file message
    QString status = QStringLiteral("normal"); // or "recalled"
    bool burnAfter = false;
    QDateTime createdAt; // local time
    std::optional<QString> senderDeviceId;

    bool isRecalled() const { return status == QLatin1String("recalled"); }
    bool operator==(const Message &) const = default;

    // Raises RecordFormatError.
    static Message fromJson(const nlohmann::json &record);
};

} // namespace parlo
