// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_arguments.h"

namespace parlo {

AppArguments parseAppArguments(const QStringList &arguments)
{
    static const QString option = QStringLiteral("--profile");
    AppArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        // Both "--profile DIR" and "--profile=DIR" are accepted, and a later occurrence replaces
        // an earlier one. A bare "--profile" as the last word yields an empty name.
        if (word == option)
            parsed.profile = i + 1 < arguments.size() ? arguments.at(++i) : QString();
        else if (word.startsWith(option + u'='))
            parsed.profile = word.mid(option.size() + 1);
    }
    // An empty name, from "--profile=" or a trailing "--profile", becomes an error, and the caller
    // sees no profile at all.
    if (parsed.profile && parsed.profile->isEmpty()) {
        parsed.profile.reset();
        parsed.error = QStringLiteral("--profile needs a folder");
    }
    return parsed;
}

} // namespace parlo
