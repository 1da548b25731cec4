// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace parlo::platform {

// The per-user folder of this program's preferences.
QString preferencesFolder();
QString downloadFolder();
QString documentsFolder();

} // namespace parlo::platform
