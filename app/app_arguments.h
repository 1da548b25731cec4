// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace parlo {

// What the app reads from the command line the runner hands over. Anything else
// (the toolkit's own options among them) is left alone.
struct AppArguments {
    // --profile DIR: a self-contained installation in DIR instead of the per-user store.
    std::optional<QString> profile;
    // Set when the command line cannot be used as given.
    QString error;
};

AppArguments parseAppArguments(const QStringList &arguments);

} // namespace parlo
