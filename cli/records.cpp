// SPDX-License-Identifier: GPL-3.0-or-later
#include "records.h"

namespace parlo::cli {

namespace {

std::string utf8(const QString &text)
{
    // toStdString converts to UTF-8, which the JSON library expects in its strings.
    return text.toStdString();
}

QString localTime(const QDateTime &time)
{
    // Text output shows local time to the minute; the JSON uses timeText, UTC with milliseconds,
    // so scripts get an unambiguous time.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

nlohmann::ordered_json optionalText(const std::optional<QString> &text)
{
    // An absent value becomes JSON null rather than a missing key, so each record keeps all its
    // keys.
    return text ? nlohmann::ordered_json(utf8(*text)) : nlohmann::ordered_json(nullptr);
}

std::string timeText(const QDateTime &time)
{
    return utf8(time.toUTC().toString(Qt::ISODateWithMs));
}

Record accountRecord(const SessionData &session)
{
    // ordered_json keeps insertion order, so the order of these assignments is the key order in
    // the output.
    nlohmann::ordered_json json;
    json["userId"] = session.userId;
    json["username"] = utf8(session.username);
    // Example: user alice with id 7 prints as "alice (user id 7)".
    return {json, QStringLiteral("%1 (user id %2)").arg(session.username, QString::number(session.userId))};
}

Record friendRecord(const Friend &friend_)
{
    nlohmann::ordered_json json;
    json["id"] = friend_.id;
    json["username"] = utf8(friend_.username);
    json["nickname"] = optionalText(friend_.nickname);
    json["online"] = friend_.online;
    json["idPub"] = utf8(friend_.idPub);
    QString text = QStringLiteral("%1  %2").arg(QString::number(friend_.id), friend_.username);
    // The display name is added only when it differs from the username, e.g. "3  bob (Bobby)
    // online".
    if (friend_.displayName() != friend_.username)
        text += QStringLiteral(" (%1)").arg(friend_.displayName());
    text += friend_.online ? QStringLiteral("  online") : QStringLiteral("  offline");
    return {json, text};
}

Record conversationRecord(const Conversation &conversation)
{
    nlohmann::ordered_json json;
    json["peerId"] = conversation.peerId;
    json["peerUsername"] = utf8(conversation.peerUsername);
    json["displayName"] = utf8(conversation.displayName());
    json["lastMessageType"] = optionalText(conversation.lastMessageType);
    json["lastMessageTime"] = conversation.lastMessageTime
                                  ? nlohmann::ordered_json(timeText(*conversation.lastMessageTime))
                                  : nlohmann::ordered_json(nullptr);
    json["online"] = conversation.online;
    json["deviceId"] = optionalText(conversation.deviceId);
    json["deviceName"] = optionalText(conversation.deviceName);
    // For one's own device the line starts with the form "me --device ID" instead of the peer's
    // username.
    QString text =
        conversation.isOwnDevice()
            ? QStringLiteral("me --device %1  %2").arg(*conversation.deviceId, conversation.displayName())
            : QStringLiteral("%1  %2").arg(conversation.peerUsername, conversation.displayName());
    text += conversation.online ? QStringLiteral("  online") : QStringLiteral("  offline");
    // The last-message part appears only when a time is known; a missing type reads as "message".
    if (conversation.lastMessageTime)
        text += QStringLiteral("  last %1 at %2")
                    .arg(conversation.lastMessageType.value_or(QStringLiteral("message")),
                         localTime(*conversation.lastMessageTime));
    return {json, text};
}

Record messageRecord(const Message &message, const std::optional<QString> &text)
{
    nlohmann::ordered_json json;
    json["id"] = message.id;
    json["senderId"] = message.senderId;
    json["receiverId"] = message.receiverId;
    json["type"] = utf8(message.type);
    json["text"] = optionalText(text);
    json["status"] = utf8(message.status);
    json["burnAfter"] = message.burnAfter;
    json["createdAt"] = timeText(message.createdAt);
    json["senderDeviceId"] = optionalText(message.senderDeviceId);
    json["metadata"] = optionalText(message.metadata);

    // A recalled message shows "(recalled)" with no type tag; a missing text shows as empty.
    QString shown = message.isRecalled() ? QStringLiteral("(recalled)") : text.value_or(QString());
    if (message.type != QLatin1String("text") && !message.isRecalled())
        shown = QStringLiteral("[%1] %2").arg(message.type, shown);
    // The burn prefix goes before the type tag, e.g. "(burn after reading) [file] a.pdf".
    if (message.burnAfter)
        shown = QStringLiteral("(burn after reading) ") + shown;
    // Example: message 42 from user 5 reading hi prints as "#42  <local time>  from 5: hi".
    return {json, QStringLiteral("#%1  %2  from %3: %4")
                      .arg(QString::number(message.id), localTime(message.createdAt),
                           QString::number(message.senderId), shown)};
}

Record deviceNameRecord(const std::optional<QString> &deviceName)
{
    nlohmann::ordered_json json;
    json["deviceName"] = optionalText(deviceName);
    // Text output shows a placeholder where the JSON has null.
    return {json, deviceName.value_or(QStringLiteral("(no device name)"))};
}

Record pathRecord(const QString &key, const QString &path)
{
    nlohmann::ordered_json json;
    // The caller's key names the single JSON field, and the text is just the path.
    json[utf8(key)] = utf8(path);
    return {json, path};
}

} // namespace parlo::cli
