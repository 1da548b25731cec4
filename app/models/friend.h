// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

struct Friend {
    qint64 id = 0;
    QString username;
    QString idPub;       // X25519 public key, Base64
    bool online = false; // the only field that changes after reading: presence updates set it
    std::optional<QString> nickname;
    std::optional<QString> avatar;

    QString displayName() const;
    bool operator==(const Friend &) const = default;

    // Raises RecordFormatError.
    static Friend fromJson(const nlohmann::json &record);
};

} // namespace parlo
