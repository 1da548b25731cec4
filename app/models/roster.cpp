// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/roster.h"

#include <QHash>

namespace parlo {

void syncPresence(QList<Conversation> &conversations, const QList<Friend> &friends)
{
    // QHash::insert replaces an existing entry, which is how a later friend with the same id
    // overrides an earlier one.
    QHash<qint64, bool> online;
    for (const Friend &f : friends)
        online.insert(f.id, f.online);
    for (Conversation &c : conversations) {
        // constFind is used instead of operator[], so a peer missing from the hash leaves c.online
        // as it was rather than reading a default false.
        if (const auto found = online.constFind(c.peerId); found != online.cend())
            c.online = *found;
    }
}

QList<qint64> avatarOwners(const QList<Friend> &friends, const QList<Conversation> &conversations)
{
    QList<qint64> ids;
    const auto add = [&ids](qint64 id) {
        // The contains check keeps first-seen order, so a friend's id that was already added is
        // skipped when its conversation comes up.
        if (!ids.contains(id))
            ids.append(id);
    };
    for (const Friend &f : friends) {
        if (f.avatar)
            add(f.id);
    }
    for (const Conversation &c : conversations) {
        if (!c.isOwnDevice() && c.peerAvatar)
            add(c.peerId);
    }
    return ids;
}

} // namespace parlo
