// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace parlo {

// A platform service the application needs from the operating system. `install`
// throws when the service cannot be provided on this machine.
struct PlatformComponent {
    QString name;
    std::function<void()> install;
};

// File dialogs, standard folders, preferences store — in that order.
std::vector<PlatformComponent> platformComponents();

// Installs each component in its own guard: a failure is reported on the
// debug output and the next component is still installed.
void registerPlatformComponents(const std::vector<PlatformComponent> &components);

} // namespace parlo
