// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <memory>

class QTcpSocket;

namespace parlo {

// Open connections, in total and per peer address, against their caps.
class ConnectionCaps final {
public:
    ConnectionCaps(int maxTotal, int maxPerAddress);

    // False when the socket would pass a cap. Otherwise it holds its place
    // until it is destroyed, whoever owns it by then (a WebSocket takes it
    // over and drops every signal connection at the upgrade).
    bool admit(QTcpSocket &socket);

private:
    class Place;
    struct Counts {
        int total = 0;
        QHash<QString, int> perAddress;
    };

    int _maxTotal;
    int _maxPerAddress;
    // Shared with the places, which may outlive the caps at shutdown.
    std::shared_ptr<Counts> _counts = std::make_shared<Counts>();
};

} // namespace parlo
