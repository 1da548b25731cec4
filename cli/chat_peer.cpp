// SPDX-License-Identifier: GPL-3.0-or-later
#include "chat_peer.h"

#include "command_line.h"
#include "state/app_state.h"
#include "utils/errors.h"

#include <algorithm>

namespace parlo::cli {

namespace {

// One error value shared by the three accessors below, so a session that ends in the middle of a
// command gives the same signed-out failure whichever service is reached first.
ApiException signedOut()
{
    return ApiException(QStringLiteral("未登录"));
}

} // namespace

// Checked on every call, not once per command, because a rejected token can clear the session
// between two awaits; the returned reference points into the state.
const SessionData &signedInSession(const AppState &state)
{
    if (!state.session())
        throw signedOut();
    return *state.session();
}

const MessagingService &messagingOf(const AppState &state)
{
    if (!state.messaging())
        throw signedOut();
    return *state.messaging();
}

const FileService &filesOf(const AppState &state)
{
    if (!state.files())
        throw signedOut();
    return *state.files();
}

// The fresh list goes through keyTrust().observe before it is returned, so a key seen for the
// first time is already pinned when requirePinnedKey compares against it.
QCoro::Task<QList<Friend>> presentedFriends(AppState *state)
{
    QList<Friend> friends = co_await messagingOf(*state).getFriends();
    state->keyTrust().observe(friends, {});
    co_return friends;
}

// `name` is taken by value so the coroutine keeps its own copy across the co_await.
QCoro::Task<Friend> findFriend(AppState *state, QString name)
{
    const QList<Friend> friends = co_await presentedFriends(state);
    bool numeric = false;
    // A name that parses as a number matches either by id or by user name, whichever friend comes
    // first: "42" finds the friend with id 42 or one named "42".
    const qint64 id = name.toLongLong(&numeric);
    const auto found = std::find_if(friends.cbegin(), friends.cend(), [&](const Friend &f) {
        return (numeric && f.id == id) || f.username.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == friends.cend())
        throw ApiException(QStringLiteral("找不到好友“%1”").arg(name));
    co_return *found;
}

QCoro::Task<ChatPeer> resolvePeer(AppState *state, QString peer, std::optional<QString> deviceId)
{
    // "me" is tested before any friend lookup, so a friend whose user name is "me" can only be
    // reached by numeric id.
    if (peer == QLatin1String("me")) {
        if (!deviceId || deviceId->isEmpty())
            throw UsageError(QStringLiteral("a chat with \"me\" needs --device DEVICE_ID"));
        const SessionData &own = signedInSession(*state);
        // A chat with another own device is sealed for the user's own public key, and the device
        // id stays in the peer.
        co_return ChatPeer{own.userId, own.keyPair.publicBase64(), deviceId};
    }
    if (deviceId)
        throw UsageError(QStringLiteral("--device is only for a chat with \"me\""));
    const Friend found = co_await findFriend(state, std::move(peer));
    co_return ChatPeer{found.id, found.idPub, std::nullopt};
}

void requirePinnedKey(AppState *state, const ChatPeer &peer, const QString &peerName, bool acceptNewKey)
{
    KeyTrust &trust = state->keyTrust();
    // Chats with an own device skip the check, and so does a friend whose key has not changed.
    if (peer.deviceId || !trust.keyChanged(peer.userId))
        return;
    // The presented key becomes the new pin and the command goes on.
    if (acceptNewKey) {
        trust.accept(peer.userId);
        return;
    }
    throw ApiException(
        QStringLiteral("对方的安全密钥已变化，未发送。请与对方核对安全码（parlo-cli safety-number %1），"
                       "确认无误后运行 parlo-cli trust %1；或只为这一条命令加上 --accept-new-key")
            .arg(peerName));
}

} // namespace parlo::cli
