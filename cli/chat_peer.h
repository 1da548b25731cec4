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

// A friend by user name (letter case ignored) or numeric user id; raises when there is none.
QCoro::Task<Friend> findFriend(const AppState *state, QString name);
// PEER: a friend, or "me" with the id of another own device. Raises UsageError
// for "me" without a device or a friend with one.
QCoro::Task<ChatPeer> resolvePeer(const AppState *state, QString peer, std::optional<QString> deviceId);

} // namespace parlo::cli
