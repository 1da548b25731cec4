// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "connection_limits.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace parlo {

struct ServerOptions {
    QHostAddress address;
    quint16 port = 0;
    QString dataDir;
    QStringList inviteCodes;
    ConnectionLimits limits;
};

// Reads the command line; prints usage and exits the process on a mistake.
ServerOptions parseServerOptions(const QStringList &arguments);

} // namespace parlo
