// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/open_chats.h"

#include <algorithm>

namespace parlo {

int OpenChats::add(qint64 peerId, Visible visible)
{
    // Handles start at 1 and count up, so a removed handle is not handed out again.
    const int handle = _nextHandle++;
    _views.insert(handle, {peerId, std::move(visible)});
    emit changed();
    return handle;
}

void OpenChats::remove(int handle)
{
    // An unknown handle, or one removed twice, changes nothing and announces nothing.
    if (_views.remove(handle) > 0)
        emit changed();
}

bool OpenChats::shows(qint64 peerId) const
{
    return std::any_of(_views.cbegin(), _views.cend(),
                       [peerId](const View &view) { return view.peerId == peerId && view.visible(); });
}

QList<qint64> OpenChats::shown() const
{
    QList<qint64> peers;
    for (const View &view : _views) {
        // A peer open in several views is listed once, in the hash's order rather than the order
        // of registration.
        if (view.visible() && !peers.contains(view.peerId))
            peers << view.peerId;
    }
    return peers;
}

} // namespace parlo
