// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/friend.h"
#include "services/file_service.h"
#include "services/messaging_service.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace parlo {
class AppState;
}

namespace parlo::cli {

// The signed-in session and its services; raise "未登录" once the session has ended
// (a rejected token signs out in the middle of a command).
const SessionData &signedInSession(const AppState &state);
const MessagingService &messagingOf(const AppState &state);
const FileService &filesOf(const AppState &state);

// The other side of a chat as the command line names it.
struct ChatPeer {
    qint64 userId = 0;
    QString publicKey;               // every text and file of the chat is sealed for it
    std::optional<QString> deviceId; // the other own device in a chat with oneself
};

// The friend list as the server presents it now. The friends' keys seen for the first
// time are pinned, as the app pins them.
QCoro::Task<QList<Friend>> presentedFriends(AppState *state);
// A friend by user name (letter case ignored) or numeric user id; raises when there is none.
QCoro::Task<Friend> findFriend(AppState *state, QString name);
// PEER: a friend, or "me" with the id of another own device. Raises UsageError
// for "me" without a device or a friend with one.
QCoro::Task<ChatPeer> resolvePeer(AppState *state, QString peer, std::optional<QString> deviceId);
// Raises, naming the friend as `peerName`, when the friend's key is not the pinned one,
// unless `acceptNewKey`: then the presented key becomes the pin.
void requirePinnedKey(AppState *state, const ChatPeer &peer, const QString &peerName, bool acceptNewKey);

} // namespace parlo::cli
