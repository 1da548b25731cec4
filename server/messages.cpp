// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

#include "api_error.h"
#include "connection_registry.h"
#include "database.h"
#include "files.h"
#include "friends.h"
#include "records.h"

#include <optional>

namespace parlo {

namespace {

// Only these three message types are accepted; any other value, the empty string included, makes
// `_send` answer with a bad request.
bool knownType(const QString &type)
{
    return type == QLatin1String("text") || type == QLatin1String("image") || type == QLatin1String("file");
}

// The server copy a file message refers to, when its metadata names one.
std::optional<qint64> fileIdIn(const std::optional<QString> &metadata)
{
    // Without metadata there is no file reference, and the message stores NULL in `file_id`.
    if (!metadata)
        return std::nullopt;
    // Parsing with exceptions turned off turns malformed JSON into a discarded value. That value
    // fails `is_object` below, so unreadable metadata only means "no file id" and is still stored
    // as sent.
    const nlohmann::json parsed = nlohmann::json::parse(metadata->toStdString(), nullptr, false);
    // `fileId` must be a JSON integer: a string such as "42" or a float such as 42.0 is ignored,
    // and the message then refers to no file.
    if (!parsed.is_object() || !parsed.contains("fileId") || !parsed["fileId"].is_number_integer())
        return std::nullopt;
    return parsed["fileId"].get<qint64>();
}

// Absent and empty strings both become SQL NULL, so the device columns never hold "".
QVariant nullIfEmpty(const std::optional<QString> &value)
{
    return value && !value->isEmpty() ? QVariant(*value) : QVariant();
}

} // namespace

// All four routes need a signed-in member, so each handler can rely on `call.userId()`.
void Messages::addRoutes(Router &router)
{
    using M = Router::Method;
    const auto member = Router::Access::Member;
    router.add(M::Post, QStringLiteral("/api/messages"), member, [this](const Call &c) { return _send(c); });
    router.add(M::Get, QStringLiteral("/api/messages"), member,
               [this](const Call &c) { return _history(c); });
    router.add(M::Post, QStringLiteral("/api/messages/{id}/recall"), member,
               [this](const Call &c) { return _recall(c); });
    router.add(M::Post, QStringLiteral("/api/messages/{id}/burn"), member,
               [this](const Call &c) { return _burn(c); });
}

Reply Messages::_send(const Call &call)
{
    const nlohmann::json body = call.jsonObject();
    const qint64 receiverId = input::integer(body, "receiverId");
    const QString type = input::string(body, "type");
    const QString content = input::string(body, "content");
    const auto metadata = input::optionalString(body, "metadata");
    const bool burnAfter = input::optionalBool(body, "burnAfter", false);
    const auto senderDevice = input::optionalString(body, "senderDeviceId");
    const auto targetDevice = input::optionalString(body, "targetDeviceId");
    // The type is checked only after every field has been read.
    if (!knownType(type))
        throw ApiError::badRequest();
    // `size()` counts UTF-16 code units, not bytes: up to 65536 for the content and 8192 for the
    // metadata.
    if (content.size() > maxContent || (metadata && metadata->size() > maxMetadata))
        throw ApiError::tooLarge(QStringLiteral("消息内容过长"));

    // A message to oneself skips the friend check. Both device ids are required instead, and an
    // empty string counts as missing because `nullIfEmpty` turns it into NULL.
    if (receiverId == call.userId()) {
        // A note to oneself travels between two devices; both must be named.
        if (nullIfEmpty(targetDevice).isNull() || nullIfEmpty(senderDevice).isNull())
            throw ApiError::refused(400, QStringLiteral("请选择要发送到的设备"));
    } else {
        // A message to anyone else must pass the friend check before anything is stored.
        _friends.requireFriend(call.userId(), receiverId);
    }
    const auto fileId = fileIdIn(metadata);
    // A file the sender may not read is answered as not found, so a message cannot point at
    // someone else's file.
    if (fileId && !_files.mayRead(call.userId(), *fileId))
        throw ApiError::notFound(QStringLiteral("文件不存在"));

    // The metadata text is stored verbatim, even when empty. The file id taken from it is stored
    // separately in `file_id`, and both device ids go through `nullIfEmpty`.
    const qint64 id = _db.insert(
        QStringLiteral(
            "INSERT INTO messages (sender_id, receiver_id, type, content, metadata, burn_after, created_at, "
            "sender_device_id, target_device_id, file_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {call.userId(), receiverId, type, content, metadata ? QVariant(*metadata) : QVariant(), burnAfter,
         records::now(), nullIfEmpty(senderDevice), nullIfEmpty(targetDevice),
         fileId ? QVariant(*fileId) : QVariant()});
    // Reading the row back gives the push and the reply the same shape that history returns.
    const nlohmann::json record = _record(id);
    // The device that sent the message already gets the record in this reply, so it is skipped in
    // the push; an empty string skips no device.
    _push("message", record, senderDevice.value_or(QString()));
    return Reply::data(record);
}

Reply Messages::_history(const Call &call)
{
    const qint64 me = call.userId();
    const qint64 peerId = call.queryInteger(QStringLiteral("peerId"));
    // Without a `limit` the page holds `maxPage` (100) rows. Larger values are clamped at the bind
    // below, so limit=500 returns 100 rows.
    const qint64 limit =
        call.query(QStringLiteral("limit")) ? call.queryInteger(QStringLiteral("limit")) : maxPage;
    if (limit < 1)
        throw ApiError::badRequest();

    QString where;
    QVariantList values;
    // For notes to oneself the thread is one pair of devices, in both directions. With mine=A and
    // other=B, the query matches A→B and B→A but not A→C.
    if (peerId == me) {
        const QString other = call.query(QStringLiteral("deviceId")).value_or(QString());
        const QString mine = call.query(QStringLiteral("myDeviceId")).value_or(QString());
        if (other.isEmpty() || mine.isEmpty())
            throw ApiError::badRequest();
        where =
            QStringLiteral("m.sender_id = ? AND m.receiver_id = ? AND ((m.sender_device_id = ? AND "
                           "m.target_device_id = ?) OR (m.sender_device_id = ? AND m.target_device_id = ?))");
        values = {me, me, mine, other, other, mine};
    } else {
        where = QStringLiteral(
            "(m.sender_id = ? AND m.receiver_id = ?) OR (m.sender_id = ? AND m.receiver_id = ?)");
        // Between two users the thread holds both directions.
        values = {me, peerId, peerId, me};
    }
    // A page further back: what came before the oldest message the reader holds.
    if (call.query(QStringLiteral("beforeId"))) {
        where = QStringLiteral("(%1) AND m.id < ?").arg(where);
        values << call.queryInteger(QStringLiteral("beforeId"));
    }
    // The limit is appended last because it fills the final placeholder of the query.
    values << std::min<qint64>(limit, maxPage);
    // Newest messages come first, so passing the smallest id of a page as `beforeId` fetches the
    // next older page.
    QSqlQuery q = _db.exec(QStringLiteral("SELECT %1 FROM messages m WHERE %2 ORDER BY m.id DESC LIMIT ?")
                               .arg(QLatin1String(records::messageColumns), where),
                           values);
    nlohmann::json list = nlohmann::json::array();
    while (q.next())
        list.push_back(records::message(q));
    return Reply::data(list);
}

Reply Messages::_recall(const Call &call)
{
    // `_partiesFor` answers not found for anyone outside the conversation. The receiver passes
    // that check but is refused here with 403.
    if (_partiesFor(call.id(), call.userId()).first != call.userId())
        throw ApiError::refused(403, QStringLiteral("只能撤回自己发送的消息"));
    // The file key and name go with the content; the receiver loses access to the file.
    _db.exec(QStringLiteral(
                 "UPDATE messages SET status = 'recalled', content = '', metadata = NULL, file_id = NULL "
                 "WHERE id = ?"),
             {call.id()});
    const nlohmann::json record = _record(call.id());
    // Both parties are told, and no device is skipped, because the recalling device also updates
    // from the push.
    _push("recall", record, QString());
    return Reply::data(record);
}

Reply Messages::_burn(const Call &call)
{
    // Outsiders already get not found here. The check below lets only the receiver burn, and only
    // messages sent with `burnAfter`.
    const qint64 receiverId = _partiesFor(call.id(), call.userId()).second;
    const bool burnable =
        _db.scalar(QStringLiteral("SELECT burn_after FROM messages WHERE id = ?"), {call.id()})->toBool();
    if (receiverId != call.userId() || !burnable)
        throw ApiError::refused(403, QStringLiteral("只能销毁收到的阅后即焚消息"));
    // The row is deleted outright, and no push follows, so other connections learn of it only by
    // reloading history.
    _db.exec(QStringLiteral("DELETE FROM messages WHERE id = ?"), {call.id()});
    return Reply::data(nullptr);
}

// Throws not found when the row is missing; it is used right after an insert or an update to
// return the stored form.
nlohmann::json Messages::_record(qint64 messageId)
{
    QSqlQuery q = _db.exec(QStringLiteral("SELECT %1 FROM messages m WHERE m.id = ?")
                               .arg(QLatin1String(records::messageColumns)),
                           {messageId});
    if (!q.next())
        throw ApiError::notFound();
    return records::message(q);
}

std::pair<qint64, qint64> Messages::_partiesFor(qint64 messageId, qint64 callerId)
{
    QSqlQuery q =
        _db.exec(QStringLiteral("SELECT sender_id, receiver_id FROM messages WHERE id = ?"), {messageId});
    // A message that does not exist and one the caller is not party to both give the same not
    // found.
    if (!q.next())
        throw ApiError::notFound();
    const qint64 senderId = q.value(0).toLongLong();
    const qint64 receiverId = q.value(1).toLongLong();
    // Someone else's message is answered as if it did not exist.
    if (callerId != senderId && callerId != receiverId)
        throw ApiError::notFound();
    return {senderId, receiverId};
}

void Messages::_push(const std::string &type, const nlohmann::json &message, const QString &skipSenderDevice)
{
    // Both ids are read from the record that `records::message` produced.
    const qint64 senderId = message["senderId"].get<qint64>();
    const qint64 receiverId = message["receiverId"].get<qint64>();
    // For a note to oneself the sender and receiver are the same user. That user gets a single
    // send, without the sending device, instead of two copies.
    if (receiverId != senderId)
        _registry.send(receiverId, type, message);
    _registry.send(senderId, type, message, skipSenderDevice);
}

} // namespace parlo
