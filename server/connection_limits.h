// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace parlo {

// How long and how many connections the server holds for its peers.
struct ConnectionLimits {
    int headTimeoutSeconds = 10; // from accepting to the blank line after the headers
    int idleTimeoutSeconds = 60; // without a byte in either direction, before an upgrade
    int maxConnections = 512;    // stays well under the usual 1024 descriptors
    int maxConnectionsPerAddress = 128;
};

} // namespace parlo
