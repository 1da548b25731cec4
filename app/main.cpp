// SPDX-License-Identifier: GPL-3.0-or-later
// Entry of the library: when the engine loads the module, the platform
// components register, each on its own, before the root `ParloApp` is built.

#include "platform_components.h"

#include <QCoreApplication>

namespace {

void registerAtLoad()
{
    parlo::registerPlatformComponents(parlo::platformComponents());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerAtLoad)
