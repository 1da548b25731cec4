// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/lan_service.h"

#include <QUdpSocket>

namespace parlo::test {

// Announcements of test clients stay on this machine, on a port of their own: clients
// that should find each other share one endpoint.
inline LanEndpoint loopbackLan()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return {QHostAddress(QStringLiteral("127.255.255.255")), probe.localPort()};
}

} // namespace parlo::test
