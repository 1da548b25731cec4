#pragma once

#include "services/session_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace parlo {

class ApiClient;
class CryptoService;

// Accounts and sessions. The password never leaves the device: the server gets
// an authentication hash derived from it and the private key wrapped under a
// key derived from it. The client and the cryptography are shared with the
// owner, which outlives this service. A sign-in or registration still running
// when the service goes (the key derivation takes a while) ends with a
// cancellation instead of touching what is gone.
class AuthService {
public:
    AuthService(ApiClient &api, CryptoService &crypto, SessionStore sessionStore);
    AuthService(const AuthService &) = delete;
    AuthService &operator=(const AuthService &) = delete;

    // `register` is a keyword; user name and invite code come trimmed, the password as typed.
    QCoro::Task<SessionData> registerAccount(QString username, QString password, QString inviteCode);
    QCoro::Task<SessionData> login(QString username, QString password);
    // The stored session, without asking the server: the next request tests its token.
    QCoro::Task<std::optional<SessionData>> restoreSession();
    QCoro::Task<> logout();

    // Saves the session in its stored form (after a change of the user name).
    QCoro::Task<> saveSession(SessionData session);

private:
    QCoro::Task<SessionData> _keep(SessionData session);

    ApiClient &_api;
    CryptoService &_crypto;
    SessionStore _sessionStore;
    // Expires with the service; its coroutines look at it after each wait.
    std::shared_ptr<const bool> _alive = std::make_shared<const bool>(true);
};

} // namespace parlo
