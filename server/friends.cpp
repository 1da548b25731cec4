// SPDX-License-Identifier: GPL-3.0-or-later
#include "friends.h"

#include "accounts.h"
#include "api_error.h"
#include "database.h"
#include "records.h"

namespace parlo {

// Every route requires a signed-in member; the handlers read the caller from call.userId().
void Friends::addRoutes(Router &router)
{
    using M = Router::Method;
    const auto member = Router::Access::Member;
    router.add(M::Get, QStringLiteral("/api/friends"), member, [this](const Call &c) { return _list(c); });
    router.add(M::Post, QStringLiteral("/api/friends"), member, [this](const Call &c) { return _add(c); });
    router.add(M::Delete, QStringLiteral("/api/friends/{id}"), member,
               [this](const Call &c) { return _remove(c); });
    router.add(M::Get, QStringLiteral("/api/lan/verify"), member,
               [this](const Call &c) { return _lanVerify(c); });
}

// Only the a-to-b row is checked. _add and _remove write and delete both directions together, so
// one row is enough.
bool Friends::areFriends(qint64 a, qint64 b) const
{
    return _db.scalar(QStringLiteral("SELECT 1 FROM friendships WHERE user_id = ? AND friend_id = ?"), {a, b})
        .has_value();
}

// There is no ORDER BY, so the ids come back in whatever order SQLite returns them.
QList<qint64> Friends::friendIds(qint64 userId) const
{
    QList<qint64> ids;
    QSqlQuery q = _db.exec(QStringLiteral("SELECT friend_id FROM friendships WHERE user_id = ?"), {userId});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

void Friends::requireFriend(qint64 a, qint64 b) const
{
    if (!areFriends(a, b))
        throw ApiError::refused(403, QStringLiteral("对方不是你的好友"));
}

// Friends are ordered by username_key rather than by the displayed username.
Reply Friends::_list(const Call &call)
{
    QSqlQuery q = _db.exec(QStringLiteral("SELECT %1 FROM friendships f JOIN users u ON u.id = f.friend_id "
                                          "WHERE f.user_id = ? ORDER BY u.username_key")
                               .arg(QLatin1String(records::userColumns)),
                           {call.userId()});
    nlohmann::json list = nlohmann::json::array();
    while (q.next())
        list.push_back(records::friendRecord(q, _registry));
    return Reply::data(list);
}

Reply Friends::_add(const Call &call)
{
    const QString username = input::string(call.jsonObject(), "username");
    // The lookup goes through Accounts::usernameKey, so it matches the input the same way that key
    // is computed for stored accounts.
    QSqlQuery q = _db.exec(QStringLiteral("SELECT %1 FROM users u WHERE u.username_key = ?")
                               .arg(QLatin1String(records::userColumns)),
                           {Accounts::usernameKey(username)});
    // The checks run in order: unknown user (404), the caller's own name (400), then an existing
    // friendship (409).
    if (!q.next())
        throw ApiError::refused(404, QStringLiteral("用户不存在"));
    const qint64 friendId = q.value(0).toLongLong();
    if (friendId == call.userId())
        throw ApiError::refused(400, QStringLiteral("不能添加自己为好友"));
    if (areFriends(call.userId(), friendId))
        throw ApiError::refused(409, QStringLiteral("你们已经是好友了"));

    // Both directions are inserted in one transaction. If the second insert throws, the first is
    // rolled back, so one direction never exists alone. The (user_id, friend_id) primary key also
    // rejects a duplicate row.
    Database::Transaction tx(_db);
    const QString now = records::now();
    const QString sql =
        QStringLiteral("INSERT INTO friendships (user_id, friend_id, created_at) VALUES (?, ?, ?)");
    _db.exec(sql, {call.userId(), friendId, now});
    _db.exec(sql, {friendId, call.userId(), now});
    tx.commit();
    // q is still positioned on the found user's row, so the new friend's record is built without a
    // second query.
    return Reply::data(records::friendRecord(q, _registry));
}

Reply Friends::_remove(const Call &call)
{
    // A peer who is not a friend, including an unknown id, gets the same not-found answer.
    const qint64 friendId = call.id();
    if (!areFriends(call.userId(), friendId))
        throw ApiError::notFound();
    // Messages stay: they belong to both and come back if the two meet again.
    _db.exec(QStringLiteral("DELETE FROM friendships WHERE (user_id = ? AND friend_id = ?) OR "
                            "(user_id = ? AND friend_id = ?)"),
             {call.userId(), friendId, friendId, call.userId()});
    return Reply::data(nullptr);
}

Reply Friends::_lanVerify(const Call &call)
{
    // The friendship check runs before any lookup, so a non-friend is refused with 403 and never
    // gets a profile.
    const qint64 peerId = call.queryInteger(QStringLiteral("peerId"));
    requireFriend(call.userId(), peerId);
    // Only the username and id_pub are returned, and only for a confirmed friend.
    QSqlQuery q = _db.exec(QStringLiteral("SELECT username, id_pub FROM users WHERE id = ?"), {peerId});
    if (!q.next())
        throw ApiError::notFound();
    return Reply::data({{"peerId", peerId},
                        {"username", q.value(0).toString().toStdString()},
                        {"idPub", q.value(1).toString().toStdString()}});
}

} // namespace parlo
