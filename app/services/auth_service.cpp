// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/auth_service.h"

#include "crypto/crypto_errors.h"
#include "crypto/crypto_service.h"
#include "crypto/primitives.h"
#include "network/api_client.h"
#include "services/result_fields.h"
#include "utils/errors.h"

#include <QCoreApplication>

namespace parlo {

namespace {

// Length of the random salt made at registration.
constexpr qsizetype saltSize = 16;
// Length the decoded identity public key must have at login.
constexpr qsizetype publicKeySize = 32;

// What the server keeps for the account does not decode or open: damaged, or
// written by a faulty client.
QString damagedAccountText()
{
    return QCoreApplication::translate("AuthService", "账号数据损坏，无法登录");
}

// A size of -1 accepts any length; a decoding error and a wrong length, such as 31 bytes where 32
// are required, both become the damaged-account ApiException.
QByteArray accountBytes(const QString &base64, qsizetype size = -1)
{
    try {
        QByteArray bytes = decodeBase64(base64);
        if (size < 0 || bytes.size() == size)
            return bytes;
    } catch (const CryptoFormatError &) {
    }
    throw ApiException(damagedAccountText());
}

// The request bodies: every member is a string, in the order given.
nlohmann::ordered_json members(std::initializer_list<std::pair<const char *, QString>> fields)
{
    // `ordered_json` keeps insertion order, so the keys go out in the order they are listed.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    for (const auto &[key, value] : fields)
        body[key] = value.toStdString();
    return body;
}

// Throws when the service that ran a step has gone while the step waited.
void requireAlive(const std::weak_ptr<const bool> &life)
{
    // The weak pointer expires once the service's `_life` shared pointer is destroyed, because the
    // coroutine holds only this weak reference.
    if (life.expired())
        throw std::runtime_error("the account service has closed");
}

} // namespace

AuthService::AuthService(ApiClient &api, CryptoService &crypto, SessionStore sessionStore)
    : _api(api), _crypto(crypto), _sessionStore(std::move(sessionStore))
{
}

QCoro::Task<SessionData> AuthService::registerAccount(QString username, QString password, QString inviteCode)
{
    // The weak reference is taken before the first suspension; each `requireAlive` after a
    // `co_await` stops the task before it can touch `_api`, `_crypto` or `_sessionStore` of a
    // destroyed service.
    const std::weak_ptr<const bool> life = _life;
    KeyPairData keyPair = co_await _crypto.generateKeyPair();
    requireAlive(life);
    const QByteArray salt = crypto::randomBytes(saltSize);
    QByteArray masterKey = co_await _crypto.deriveMasterKey(password, salt);
    // The guard wipes the master key when the scope ends, including when a later step throws.
    const crypto::WipeGuard wipeMasterKey(masterKey);
    requireAlive(life);
    const QString authHash = co_await _crypto.computeAuthHash(masterKey);
    requireAlive(life);
    // Only the private key wrapped under the master key goes into the request; the master key
    // itself is never sent.
    const QString encPriv = co_await _crypto.encryptPrivateKey(masterKey, keyPair.privateKey);
    requireAlive(life);

    nlohmann::ordered_json body = members({{"username", username},
                                           {"salt", encodeBase64(salt)},
                                           {"authHash", authHash},
                                           {"idPub", keyPair.publicBase64()},
                                           {"encPriv", encPriv},
                                           {"inviteCode", inviteCode}});
    // A failing request propagates its exception, so nothing is saved and no token is set.
    const nlohmann::json result = co_await _api.post(QStringLiteral("/api/auth/register"), std::move(body));
    requireAlive(life);
    SessionData session;
    session.token = requireString(result, "token");
    session.userId = requireInteger(result, "userId");
    session.username = requireString(result, "username");
    // The key pair is the locally generated one; the server's reply supplies only token, id and
    // name.
    session.keyPair = std::move(keyPair);
    co_return co_await _keep(std::move(session));
}

QCoro::Task<SessionData> AuthService::login(QString username, QString password)
{
    const std::weak_ptr<const bool> life = _life;
    ApiClient::QueryItems query;
    query.emplaceBack(QStringLiteral("username"), username);
    const nlohmann::json saltText = co_await _api.get(QStringLiteral("/api/auth/salt"), std::move(query));
    requireAlive(life);
    // A salt that does not decode is reported as damaged account data.
    const QByteArray salt = accountBytes(requireString(saltText));
    // This is checked before the slow key derivation runs.
    if (salt.size() < crypto::argon2MinSaltSize)
        throw ApiException(
            QCoreApplication::translate("AuthService", "该账号的密码盐短于 8 字节，本客户端无法登录"));
    QByteArray masterKey = co_await _crypto.deriveMasterKey(password, salt);
    const crypto::WipeGuard wipeMasterKey(masterKey);
    requireAlive(life);
    const QString authHash = co_await _crypto.computeAuthHash(masterKey);
    requireAlive(life);

    nlohmann::ordered_json body = members({{"username", username}, {"authHash", authHash}});
    const nlohmann::json result = co_await _api.post(QStringLiteral("/api/auth/login"), std::move(body));
    requireAlive(life);
    SessionData session;
    session.token = requireString(result, "token");
    session.userId = requireInteger(result, "userId");
    const QString idPub = requireString(result, "idPub");
    const QString encPriv = requireString(result, "encPriv");
    // The server has already accepted the authentication hash, so a CryptoError while unwrapping
    // is reported as damaged account data rather than as a wrong password.
    try {
        session.keyPair.privateKey = co_await _crypto.decryptPrivateKey(masterKey, encPriv);
    } catch (const CryptoError &) {
        throw ApiException(damagedAccountText());
    }
    requireAlive(life);
    session.username = requireString(result, "username");
    // The public key must decode to exactly 32 bytes; otherwise the damaged-account error is
    // raised.
    session.keyPair.publicKey = accountBytes(idPub, publicKeySize);
    co_return co_await _keep(std::move(session));
}

QCoro::Task<SessionData> AuthService::_keep(SessionData session)
{
    const std::weak_ptr<const bool> life = _life;
    // The session is stored before the token is set, so a failed save leaves the client without a
    // token.
    co_await _sessionStore.save(session);
    requireAlive(life);
    _api.setToken(session.token);
    co_return session;
}

QCoro::Task<std::optional<SessionData>> AuthService::restoreSession()
{
    const std::weak_ptr<const bool> life = _life;
    std::optional<SessionData> session = co_await _sessionStore.load();
    requireAlive(life);
    // The stored token is set without contacting the server.
    if (session)
        _api.setToken(session->token);
    co_return session;
}

QCoro::Task<> AuthService::logout()
{
    const std::weak_ptr<const bool> life = _life;
    co_await _sessionStore.clear();
    requireAlive(life);
    // The token is cleared only after the stored session has been cleared.
    _api.setToken(std::nullopt);
}

QCoro::Task<> AuthService::saveSession(SessionData session)
{
    // Nothing of the service is touched after the wait, so no life check is needed.
    co_await _sessionStore.save(std::move(session));
}

} // namespace parlo
