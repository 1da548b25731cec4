// SPDX-License-Identifier: GPL-3.0-or-later
// Friends, conversations and messages: what the app's home screen and chat view do,
// one request sequence per command.

#include "chat_peer.h"
#include "commands.h"
#include "crypto/base64.h"
#include "crypto/safety_number.h"
#include "models/roster.h"
#include "platform/folders.h"
#include "records.h"
#include "services/file_saving.h"
#include "services/file_sending.h"
#include "state/app_state.h"
#include "utils/errors.h"

#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace parlo::cli {

namespace {

using namespace std::chrono_literals;

// Shared by the option syntax and the lookups, so the two cannot disagree on the spelling.
const QString deviceOption = QStringLiteral("--device");
const QString acceptKeyOption = QStringLiteral("--accept-new-key");

// Ascending by id, as a chat shows them; the server gives the newest first.
QCoro::Task<QList<Message>> history(const AppState *state, ChatPeer peer, int limit,
                                    std::optional<qint64> beforeId = std::nullopt)
{
    // The limit and the id to page before go to the server unchanged.
    QList<Message> page = co_await messagingOf(*state).getHistory(peer.userId, peer.deviceId,
                                                                  state->deviceId(), limit, beforeId);
    // Ids 103, 102 and 101 come back as 101, 102 and 103.
    std::sort(page.begin(), page.end(), [](const Message &a, const Message &b) { return a.id < b.id; });
    co_return page;
}

// What a message says: a text opened with the chat's key, a file's name, nothing once recalled.
QCoro::Task<std::optional<QString>> shownText(const AppState *state, Message message, QString peerKey)
{
    // A recalled message gives no text (null in the record), even when it was a file.
    if (message.isRecalled())
        co_return std::nullopt;
    if (message.type != QLatin1String("text"))
        co_return message.content;
    // A text that does not decrypt gives a fixed placeholder instead of failing the whole listing;
    // only std::exception is caught.
    try {
        co_return co_await messagingOf(*state).decryptText(std::move(message), std::move(peerKey));
    } catch (const std::exception &) {
        co_return QStringLiteral("[解密失败]");
    }
}

QCoro::Task<ChatPeer> chatPeer(const CommandContext &context)
{
    // The peer and device are copied out of the context, so the returned task holds no references
    // into it.
    QString peer = context.arguments.positional.at(0);
    std::optional<QString> deviceId = context.arguments.value(deviceOption);
    return resolvePeer(context.state, std::move(peer), std::move(deviceId));
}

// Texts and files are sealed only for a friend's pinned key.
void checkPeerKey(const CommandContext &context, const ChatPeer &peer)
{
    // The --accept-new-key flag is passed through.
    requirePinnedKey(context.state, peer, context.arguments.positional.at(0),
                     context.arguments.flag(acceptKeyOption));
}

QCoro::Task<> friends(CommandContext context)
{
    const QList<Friend> all = co_await presentedFriends(context.state);
    for (const Friend &friend_ : all)
        context.out->print(friendRecord(friend_));
}

QCoro::Task<> addFriend(CommandContext context)
{
    const QString username = context.arguments.positional.at(0).trimmed();
    // The trimmed name is compared case-insensitively with the signed-in user's name, so "Alice"
    // and "alice" both count as oneself.
    if (username.toLower() == signedInSession(*context.state).username.toLower())
        throw ApiException(QStringLiteral("不能添加自己为好友"));
    const Friend added = co_await messagingOf(*context.state).addFriend(username);
    context.out->print(friendRecord(added));
}

QCoro::Task<> removeFriend(CommandContext context)
{
    const Friend found = co_await findFriend(context.state, context.arguments.positional.at(0));
    co_await context.state->removeFriend(found.id);
}

Record safetyNumberRecord(const AppState &state, const Friend &friend_)
{
    const SessionData &session = signedInSession(state);
    // The digits come from both user ids and identity keys, the friend's key decoded from its
    // base64 form.
    const QString digits =
        safetyNumber({session.userId, session.keyPair.publicKey}, {friend_.id, decodeBase64(friend_.idPub)});
    const bool changed = state.keyTrust().keyChanged(friend_.id);
    const bool verified = state.keyTrust().verified(friend_.id);
    nlohmann::ordered_json json{{"peerId", friend_.id},
                                {"safetyNumber", digits.toStdString()},
                                {"keyChanged", changed},
                                {"verified", verified}};
    QString text = safetyNumberGroups(digits).join(u' ');
    // A changed key is shown before verified, so a verified friend whose key changed shows only
    // the change.
    if (changed)
        text += QStringLiteral("  (key changed)");
    else if (verified)
        text += QStringLiteral("  (verified)");
    return {std::move(json), text};
}

QCoro::Task<> showSafetyNumber(CommandContext context)
{
    const Friend found = co_await findFriend(context.state, context.arguments.positional.at(0));
    context.out->print(safetyNumberRecord(*context.state, found));
}

// The user compared the safety numbers: the key the server presents now becomes the pin.
QCoro::Task<> trustKey(CommandContext context)
{
    const Friend found = co_await findFriend(context.state, context.arguments.positional.at(0));
    // The record is built after the acceptance, so it shows the trust state that results.
    context.state->keyTrust().accept(found.id, true);
    context.out->print(safetyNumberRecord(*context.state, found));
}

QCoro::Task<> conversations(CommandContext context)
{
    AppState *state = context.state;
    // Both lists are passed to the key trust and to syncPresence before anything is printed.
    QList<Conversation> all = co_await messagingOf(*state).getConversations(state->deviceId());
    const QList<Friend> friends = co_await messagingOf(*state).getFriends();
    state->keyTrust().observe(friends, all);
    syncPresence(all, friends);
    for (const Conversation &conversation : all)
        context.out->print(conversationRecord(conversation));
}

QCoro::Task<> showHistory(CommandContext context)
{
    const ChatPeer peer = co_await chatPeer(context);
    // The limit defaults to 100. It is clamped to the int range before the cast, so 5000000000
    // becomes 2147483647 and does not wrap.
    const qint64 limit = context.arguments.number(QStringLiteral("--limit")).value_or(100);
    const std::optional<qint64> before = context.arguments.number(QStringLiteral("--before"));
    const QList<Message> messages = co_await history(
        context.state, peer, int(std::min<qint64>(limit, std::numeric_limits<int>::max())), before);
    for (const Message &message : messages) {
        // Messages are decrypted one after another, in ascending id order.
        const std::optional<QString> text = co_await shownText(context.state, message, peer.publicKey);
        context.out->print(messageRecord(message, text));
    }
}

QCoro::Task<> sendText(CommandContext context)
{
    const QString text = context.arguments.positional.at(1).trimmed();
    const ChatPeer peer = co_await chatPeer(context);
    // The key check comes after the peer is resolved and before anything is sent.
    checkPeerKey(context, peer);
    const AppState &state = *context.state;
    const Message sent = co_await messagingOf(state).sendText(
        peer.userId, text, peer.publicKey, state.deviceId(), peer.deviceId, context.arguments.flag("--burn"));
    context.out->print(messageRecord(sent, text));
}

// The file to send, read from disk a piece at a time while it is sent.
FileContent fileToSend(const QString &path)
{
    const QFileInfo info(path);
    // The size is checked only for a regular file, so a path that is not a file gets the read
    // error instead.
    if (info.isFile() && info.size() > maxFileBytes)
        throw ApiException(fileTooLargeText());
    // The file is opened only to test that it can be read; it closes on return, and the content
    // reads from the path later.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw ApiException(QStringLiteral("无法读取文件“%1”").arg(path));
    return FileContent::onDisk(path, info.size());
}

// Waits up to `seconds` for the LAN service to confirm a peer of `userId`.
QCoro::Task<> awaitLanPeer(const AppState *state, qint64 userId, double seconds)
{
    // Seconds become milliseconds: 2.5 gives 2500. Returns at once when there is no LAN service or
    // the peer is known. It polls every 100 ms, and a timeout returns without error, so the send
    // goes on either way.
    const QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired()) {
        if (!state->lan() || state->lan()->peerFor(userId))
            co_return;
        co_await QCoro::sleepFor(100ms);
    }
}

QCoro::Task<> sendFile(CommandContext context)
{
    const ChatPeer peer = co_await chatPeer(context);
    checkPeerKey(context, peer);
    const QString path = context.arguments.positional.at(1);
    FileContent content = fileToSend(path);
    const AppState *state = context.state;
    // The account's own announcements are never taken: own devices always go through the server.
    const std::optional<double> lanWait = context.arguments.seconds(QStringLiteral("--lan"));
    if (lanWait && peer.userId != signedInSession(*state).userId)
        co_await awaitLanPeer(state, peer.userId, *lanWait);
    const FileSender sender(messagingOf(*state), filesOf(*state), state->lan(), signedInSession(*state),
                            state->deviceId());
    const QString name = QFileInfo(path).fileName();
    FileRecipient recipient{peer.userId, peer.publicKey, peer.deviceId};
    // The sent message is printed under the file's bare name, not the full path.
    const Message sent = co_await sender.send(std::move(content), name, std::move(recipient));
    context.out->print(messageRecord(sent, name));
}

QCoro::Task<> saveFile(CommandContext context)
{
    const ChatPeer peer = co_await chatPeer(context);
    // The id is looked for only among the chat's newest 100 messages.
    const qint64 id = context.arguments.number(1);
    const QList<Message> messages = co_await history(context.state, peer, 100);
    const auto found =
        std::find_if(messages.cbegin(), messages.cend(), [&](const Message &m) { return m.id == id; });
    if (found == messages.cend())
        throw ApiException(QStringLiteral("找不到对应的内容"));
    const AppState &state = *context.state;
    SaveFolders folders{state.fileDir(), state.imageDir(), platform::downloadFolder(),
                        platform::documentsFolder()};
    // The folder asked for or none: a file saved elsewhere would be looked for in vain.
    if (const std::optional<QString> dir = context.arguments.value(QStringLiteral("--dir"))) {
        const QString chosen = QDir(*dir).absolutePath();
        // An explicit folder takes both files and pictures, with no fallback folders.
        folders = SaveFolders{chosen, chosen, {}, {}};
    }
    const QString path = co_await saveMessageFile(filesOf(state), *found, peer.publicKey, std::move(folders));
    context.out->print(pathRecord(QStringLiteral("path"), path));
}

QCoro::Task<> recall(CommandContext context)
{
    // The message id is the first positional argument.
    co_await messagingOf(*context.state).recall(context.arguments.number(0));
}

QCoro::Task<> burn(CommandContext context)
{
    co_await messagingOf(*context.state).burn(context.arguments.number(0));
}

// Shared by several commands so the option reads the same everywhere.
const OptionSyntax deviceSyntax{deviceOption, QStringLiteral("ID"),
                                QStringLiteral("with PEER \"me\": the other device of the account")};
const OptionSyntax acceptKeySyntax{acceptKeyOption,
                                   {},
                                   QStringLiteral("send even though the friend's key changed, and take the "
                                                  "new key from now on")};

} // namespace

QList<Command> chatCommands()
{
    // Appended to the help of each command that takes PEER; keyHelp goes only to the two commands
    // that send.
    const QString peerHelp = QStringLiteral(
        "PEER is a friend's user name or numeric user id, or \"me\" with --device for a chat with another "
        "device of the own account (see `devices`).");
    const QString keyHelp = QStringLiteral(
        " The friend's key is the one this profile first saw; after the server presents another, nothing is "
        "sent until `trust` or --accept-new-key.");
    return {
        {"friends",
         {{}, {}},
         "List friends.",
         "Prints one {\"id\",\"username\",\"nickname\",\"online\",\"idPub\"} per friend.",
         true,
         false,
         &friends},
        {"add-friend",
         {{{"USERNAME", ValueKind::NonBlank}}, {}},
         "Add a friend by user name.",
         "Prints the new friend's record, as `friends` does.",
         true,
         false,
         &addFriend},
        {"remove-friend",
         {{"FRIEND"}, {}},
         "Remove a friend.",
         "FRIEND is a friend's user name or numeric user id.",
         true,
         false,
         &removeFriend},
        {"safety-number",
         {{"FRIEND"}, {}},
         "Show the safety number of a chat with a friend.",
         "FRIEND is a friend's user name or numeric user id. Prints "
         "{\"peerId\",\"safetyNumber\",\"keyChanged\",\"verified\"}: the 60 digits the friend's app shows "
         "for the same chat, from both identity keys as the server presents them now. The same on both "
         "sides means no one in between swapped a key. keyChanged: the friend's key is not the one this "
         "profile first saw or last trusted; verified: `trust` was run for the key.",
         true,
         false,
         &showSafetyNumber},
        {"trust",
         {{"FRIEND"}, {}},
         "Trust a friend's key after comparing the safety number.",
         "Compare `safety-number FRIEND` with the friend first. Takes the key the server presents now as "
         "the friend's key and marks it verified, so that texts and files go to it again after a key "
         "change. Prints the record `safety-number` prints.",
         true,
         false,
         &trustKey},
        {"conversations",
         {{}, {}},
         "List conversations, latest first.",
         "Prints one {\"peerId\",\"peerUsername\",\"displayName\",\"lastMessageType\",\"lastMessageTime\","
         "\"online\",\"deviceId\",\"deviceName\"} per conversation; deviceId is set for a conversation with "
         "another device of the own account.",
         true,
         false,
         &conversations},
        {"history",
         {{"PEER"},
          {deviceSyntax,
           {"--limit", "N", "at most N of the newest messages (default and most: 100)",
            ValueKind::PositiveNumber},
           {"--before", "ID", "only messages older than the message ID", ValueKind::PositiveNumber}}},
         "Show a chat's messages, oldest first.",
         "Prints one "
         "{\"id\",\"senderId\",\"receiverId\",\"type\",\"text\",\"status\",\"burnAfter\",\"createdAt\","
         "\"senderDeviceId\",\"metadata\"} per message in ascending id. text: a text message decrypted "
         "(\"[解密失败]\" when it does not open), the file name of a picture or file, null once recalled; "
         "metadata: the file message's metadata text or null. " +
             peerHelp,
         true,
         false,
         &showHistory},
        {"send",
         {{"PEER", {"TEXT", ValueKind::NonBlank}},
          {deviceSyntax, {"--burn", {}, "burn after reading"}, acceptKeySyntax}},
         "Send an end-to-end encrypted text.",
         "TEXT is sent without surrounding white space. Prints the stored message, as `history` does. " +
             peerHelp + keyHelp,
         true,
         false,
         &sendText},
        {"send-file",
         {{"PEER", "PATH"},
          {deviceSyntax,
           {"--lan", "SECONDS",
            "run the LAN service and wait up to SECONDS for the receiver's computer on the local network; "
            "send straight to it when found, else through the server",
            ValueKind::Seconds},
           acceptKeySyntax}},
         "Send a file or picture (at most 200 MiB), encrypted end to end.",
         "Files named .png, .jpg, .jpeg, .gif, .webp or .bmp go as pictures. Prints the stored message, as "
         "`history` does. " +
             peerHelp + keyHelp,
         true,
         false,
         &sendFile},
        {"save",
         {{"PEER", {"MESSAGE_ID", ValueKind::PositiveNumber}},
          {deviceSyntax,
           {"--dir", "DIR",
            "save into DIR (made when missing) instead of the usual folder; fails when DIR takes no file"}}},
         "Download, decrypt and save the file of a message.",
         "Saves under a free name (\"name(1).ext\" when the name is taken) into the folder the app would "
         "use: "
         "the chosen save folder, else the download folder, else the documents folder. The message must be "
         "among the chat's newest 100. A file that came over the local network was saved when it arrived. "
         "Prints {\"path\"}. " +
             peerHelp,
         true,
         false,
         &saveFile},
        {"recall",
         {{{"MESSAGE_ID", ValueKind::PositiveNumber}}, {}},
         "Recall a message you sent.",
         "The message stays in the chat as recalled.",
         true,
         false,
         &recall},
        {"burn",
         {{{"MESSAGE_ID", ValueKind::PositiveNumber}}, {}},
         "Destroy a burn-after-reading message you received.",
         "The message is gone from the chat for both sides.",
         true,
         false,
         &burn},
    };
}

} // namespace parlo::cli
