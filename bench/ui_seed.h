// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "server_process.h"

#include <QString>
#include <QUrl>

namespace parlo::bench {

// A parlo-server holding what the UI figures need, made through the REST interface as
// clients make it: "me", signed in and stored in `profile`, with `friends` friends and a
// conversation with each, one of them (`busyPeer`) `busyMessages` long and another
// (`shortPeer`) `shortMessages` long, and a third (`picturePeer`) of `pictures` pictures. The friends share
// one set of keys, so that 200 accounts do not cost 200 password derivations.
struct UiSeed {
    int friends = 200;
    int busyMessages = 1000;
    int shortMessages = 100;
    // Sent by a third friend (`picturePeer`), each about `pictureBytes` long.
    int pictures = 20;
    qint64 pictureBytes = 2 * 1024 * 1024;
    // A fourth friend (`longPeer`) with this many messages of every kind: texts of a few
    // words to a few paragraphs, and now and then a picture or a file. None unless asked for.
    int longMessages = 0;

    QString profile;
    QUrl url;
    qint64 shortPeerId = 0;
    QString shortPeerKey;
    QString busyPeerName;
    qint64 picturePeerId = 0;
    QString picturePeerKey;
    qint64 longPeerId = 0;
    QString longPeerKey;

    // Raises when a request fails.
    void fill(test::ServerProcess &server);
    // Invite codes enough for every account.
    QStringList invites() const;
};

} // namespace parlo::bench
