// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts.h"

#include "api_error.h"
#include "database.h"
#include "invite_codes.h"
#include "names.h"
#include "records.h"
#include "secrets.h"

namespace parlo {

namespace {

// One message for an unknown name and a wrong hash, so a failed login does not tell which of the
// two it was.
const QString wrongCredentials = QStringLiteral("用户名或密码错误");

// Only this digest of the client's authentication hash is stored, so the stored column alone is
// not what a client has to present.
QByteArray authHashDigest(const QString &authHash)
{
    return secrets::sha256(authHash.toUtf8());
}

// Decoding aborts on any invalid character; an empty result is refused too, and expectedSize -1
// accepts any length. Example: a 32-byte key is 44 base64 characters and passes with expectedSize
// 32.
bool isBase64(const QString &text, qsizetype expectedSize = -1)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && !decoded.decoded.isEmpty() &&
           (expectedSize < 0 || decoded.decoded.size() == expectedSize);
}

} // namespace

// Runs once per server start: the first start creates 32 random bytes and stores them in meta,
// later starts read them back.
Accounts::Accounts(Database &db, InviteCodes &invites) : _db(db), _invites(invites)
{
    // The key behind the stand-in salts of unknown names; kept so that they
    // stay the same across restarts.
    const auto stored = _db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'salt_key'"));
    if (stored) {
        _saltKey = stored->toByteArray();
    } else {
        _saltKey = secrets::randomBytes(32);
        _db.exec(QStringLiteral("INSERT INTO meta (key, value) VALUES ('salt_key', ?)"), {_saltKey});
    }
}

void Accounts::addRoutes(Router &router)
{
    using M = Router::Method;
    using A = Router::Access;
    router.add(M::Get, QStringLiteral("/api/auth/salt"), A::Public,
               [this](const Call &c) { return _salt(c); });
    router.add(M::Post, QStringLiteral("/api/auth/register"), A::Public,
               [this](const Call &c) { return _register(c); });
    router.add(M::Post, QStringLiteral("/api/auth/login"), A::Public,
               [this](const Call &c) { return _login(c); });
}

// An empty token returns nullopt without a query; otherwise the token is looked up by its SHA-256,
// the same digest _issueToken stores.
std::optional<qint64> Accounts::userForToken(const QByteArray &token) const
{
    if (token.isEmpty())
        return std::nullopt;
    const auto userId = _db.scalar(QStringLiteral("SELECT user_id FROM sessions WHERE token_hash = ?"),
                                   {secrets::sha256(token)});
    if (!userId)
        return std::nullopt;
    return userId->toLongLong();
}

void Accounts::remove(qint64 userId)
{
    // Sessions, friendships, messages, files, devices and own invite codes go with it.
    _db.exec(QStringLiteral("DELETE FROM users WHERE id = ?"), {userId});
}

QString Accounts::checkedUsername(const QString &typed)
{
    // A nullopt from names::normalized means invalid characters. The 32 limit is QString::size, so
    // it counts UTF-16 code units and a character outside the BMP counts as two.
    const auto name = names::normalized(typed.trimmed());
    if (!name)
        throw ApiError::refused(400, QStringLiteral("用户名含有无效字符"));
    if (name->isEmpty())
        throw ApiError::refused(400, QStringLiteral("用户名不能为空"));
    if (name->size() > 32)
        throw ApiError::refused(400, QStringLiteral("用户名不能超过 32 个字符"));
    return *name;
}

QString Accounts::usernameKey(const QString &username)
{
    // Composed, case-folded, then composed again, because case folding can leave a string that is
    // no longer in composed form. Example: "Ana" and "ANA" both become "ana" and count as one
    // name.
    const QString composed = username.trimmed().normalized(QString::NormalizationForm_C);
    return composed.toCaseFolded().normalized(QString::NormalizationForm_C);
}

Reply Accounts::_salt(const Call &call)
{
    const QString key = usernameKey(call.query(QStringLiteral("username")).value_or(QString()));
    const auto salt = _db.scalar(QStringLiteral("SELECT salt FROM users WHERE username_key = ?"), {key});
    if (salt)
        return Reply::data(salt->toString().toStdString());
    // Unknown names get a salt that looks real and never changes.
    const QByteArray fake = secrets::hmacSha256(_saltKey, "salt:" + key.toUtf8()).left(16);
    return Reply::data(fake.toBase64().toStdString());
}

Reply Accounts::_register(const Call &call)
{
    const nlohmann::json body = call.jsonObject();
    const QString username = checkedUsername(input::string(body, "username"));
    const QString salt = input::string(body, "salt");
    const QString authHash = input::string(body, "authHash");
    const QString idPub = input::string(body, "idPub");
    const QString encPriv = input::string(body, "encPriv");
    const QString inviteCode = input::string(body, "inviteCode");
    // idPub must decode to exactly 32 bytes; authHash and encPriv are only required to be
    // non-empty.
    if (!isBase64(salt) || !isBase64(idPub, 32) || authHash.isEmpty() || encPriv.isEmpty())
        throw ApiError::badRequest();

    // Committed only after the user row, the consumed invite and the session exist; an exception
    // on the way leaves it uncommitted.
    Database::Transaction tx(_db);
    // The invite is checked first, so that names cannot be probed without one.
    if (!_invites.isUnused(inviteCode))
        throw ApiError::refused(403, QStringLiteral("邀请码无效"));
    // Looked up by usernameKey, so a name that differs from a taken one only in letter case or
    // composition is refused with 409.
    if (_db.scalar(QStringLiteral("SELECT 1 FROM users WHERE username_key = ?"), {usernameKey(username)}))
        throw ApiError::refused(409, QStringLiteral("用户名已被占用"));
    const qint64 userId = _db.insert(
        QStringLiteral(
            "INSERT INTO users (username, username_key, salt, auth_hash, id_pub, enc_priv, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {username, usernameKey(username), salt, authHashDigest(authHash), idPub, encPriv, records::now()});
    // The invite is consumed after the insert because consume needs the new user id; a false
    // result refuses with the same message as an unused code.
    if (!_invites.consume(inviteCode, userId))
        throw ApiError::refused(403, QStringLiteral("邀请码无效"));
    const QString token = _issueToken(userId);
    tx.commit();
    return Reply::data(
        {{"token", token.toStdString()}, {"userId", userId}, {"username", username.toStdString()}});
}

Reply Accounts::_login(const Call &call)
{
    const nlohmann::json body = call.jsonObject();
    const QString username = input::string(body, "username");
    const QByteArray presented = authHashDigest(input::string(body, "authHash"));

    QSqlQuery row = _db.exec(QStringLiteral("SELECT id, username, auth_hash, id_pub, enc_priv FROM users "
                                            "WHERE username_key = ?"),
                             {usernameKey(username)});
    // For an unknown name the row stays invalid; its values are read only after the check below
    // has thrown.
    const bool known = row.next();
    // Compare against a stand-in for unknown names, so both cases cost the same.
    const QByteArray stored = known ? row.value(2).toByteArray() : secrets::sha256(_saltKey);
    // The comparison runs before known is tested, so it also runs for unknown names.
    if (!secrets::equalConstantTime(presented, stored) || !known)
        throw ApiError::refused(401, wrongCredentials);

    const qint64 userId = row.value(0).toLongLong();
    return Reply::data({{"token", _issueToken(userId).toStdString()},
                        {"userId", userId},
                        {"username", row.value(1).toString().toStdString()},
                        {"idPub", row.value(3).toString().toStdString()},
                        {"encPriv", row.value(4).toString().toStdString()}});
}

QString Accounts::_issueToken(qint64 userId)
{
    // 32 random bytes give 64 hex characters; the client gets them once and only their SHA-256 is
    // kept.
    const QByteArray token = secrets::randomBytes(32).toHex();
    _db.exec(QStringLiteral("INSERT INTO sessions (token_hash, user_id, created_at) VALUES (?, ?, ?)"),
             {secrets::sha256(token), userId, records::now()});
    return QString::fromLatin1(token);
}

} // namespace parlo
