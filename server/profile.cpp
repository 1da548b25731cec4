// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include "accounts.h"
#include "api_error.h"
#include "database.h"
#include "names.h"
#include "records.h"

namespace parlo {

void Profile::addRoutes(Router &router)
{
    // Both routes act only on the caller's own row.
    router.add(Router::Method::Get, QStringLiteral("/api/users/me"), Router::Access::Member,
               [this](const Call &c) { return _get(c); });
    router.add(Router::Method::Put, QStringLiteral("/api/users/me"), Router::Access::Member,
               [this](const Call &c) { return _update(c); });
}

Reply Profile::_get(const Call &call)
{
    QSqlQuery row =
        _db.exec(QStringLiteral("SELECT id, username, nickname, avatar, id_pub FROM users WHERE id = ?"),
                 {call.userId()});
    // A token whose user row is gone gets unauthorized rather than an empty profile.
    if (!row.next())
        throw ApiError::unauthorized();
    return Reply::data({{"id", row.value(0).toLongLong()},
                        {"username", row.value(1).toString().toStdString()},
                        {"nickname", records::text(row.value(2))},
                        {"avatar", records::text(row.value(3))},
                        {"idPub", row.value(4).toString().toStdString()}});
}

Reply Profile::_update(const Call &call)
{
    const nlohmann::json body = call.jsonObject();
    auto nickname = input::optionalString(body, "nickname");
    const auto username = input::optionalString(body, "username");
    // The nickname is composed to NFC before its length is checked, so the 32-unit limit counts
    // the stored form.
    if (nickname) {
        const auto composed = names::normalized(*nickname);
        if (!composed)
            throw ApiError::refused(400, QStringLiteral("昵称含有无效字符"));
        nickname = composed;
    }
    if (nickname && nickname->size() > 32)
        throw ApiError::refused(400, QStringLiteral("昵称不能超过 32 个字符"));

    // The nickname and user name updates are committed together at `tx.commit()`; a throw before
    // that leaves nothing committed by this transaction.
    Database::Transaction tx(_db);
    // This tests whether the key is present, not its value, so a nickname sent as "" is stored as
    // NULL and clears it.
    if (body.contains("nickname")) {
        const QVariant stored = nickname && !nickname->isEmpty() ? QVariant(*nickname) : QVariant();
        _db.exec(QStringLiteral("UPDATE users SET nickname = ? WHERE id = ?"), {stored, call.userId()});
    }
    if (username) {
        const QString name = Accounts::checkedUsername(*username);
        const QString key = Accounts::usernameKey(name);
        // The caller's own row is excluded, so keeping the same user name, or any spelling with
        // the same key, is allowed.
        if (_db.scalar(QStringLiteral("SELECT 1 FROM users WHERE username_key = ? AND id <> ?"),
                       {key, call.userId()}))
            throw ApiError::refused(409, QStringLiteral("用户名已被占用"));
        _db.exec(QStringLiteral("UPDATE users SET username = ?, username_key = ? WHERE id = ?"),
                 {name, key, call.userId()});
    }
    tx.commit();
    // The reply is the profile as now stored, read fresh.
    return _get(call);
}

} // namespace parlo
