// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace parlo::platform {

QString hostName();
// The operating system as the server knows it: "windows", "linux" or "macos".
QString platformId();
// The operating system as the user reads it: "Windows", "Linux" or "Mac".
QString platformLabel();

} // namespace parlo::platform
