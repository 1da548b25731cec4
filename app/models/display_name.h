// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace parlo {

// The nickname as given when it holds more than spaces, else the user name.
inline QString nicknameOr(const std::optional<QString> &nickname, const QString &username)
{
    return nickname && !nickname->trimmed().isEmpty() ? *nickname : username;
}

} // namespace parlo
