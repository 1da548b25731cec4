// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection_caps.h"

#include <QObject>
#include <QTcpSocket>

namespace parlo {

// A child of the socket: gives its place back when the socket goes.
class ConnectionCaps::Place final : public QObject {
public:
    // Counts up on creation and down in the destructor; as a child of the socket it is destroyed
    // with the socket.
    Place(QTcpSocket &socket, std::shared_ptr<Counts> counts, QString address)
        : QObject(&socket), _counts(std::move(counts)), _address(std::move(address))
    {
        ++_counts->total;
        ++_counts->perAddress[_address];
    }
    ~Place() override
    {
        --_counts->total;
        // Addresses at zero are dropped, so the hash holds only addresses with open connections.
        if (--_counts->perAddress[_address] == 0)
            _counts->perAddress.remove(_address);
    }

private:
    std::shared_ptr<Counts> _counts;
    QString _address;
};

ConnectionCaps::ConnectionCaps(int maxTotal, int maxPerAddress)
    : _maxTotal(maxTotal), _maxPerAddress(maxPerAddress)
{
}

bool ConnectionCaps::admit(QTcpSocket &socket)
{
    const QString address = socket.peerAddress().toString();
    // An unseen address counts as 0. Example: with a cap of 128, the socket that would be an
    // address's 129th is refused.
    if (_counts->total >= _maxTotal || _counts->perAddress.value(address) >= _maxPerAddress)
        return false;
    // Owned by the socket as its Qt parent.
    new Place(socket, _counts, address);
    return true;
}

} // namespace parlo
