// SPDX-License-Identifier: GPL-3.0-or-later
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
// owner, which outlives this service.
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
    // Expires with the service: a step that resumes after the owner went away
    // (the key derivation outlives it) stops instead of touching it.
    std::shared_ptr<const bool> _life = std::make_shared<const bool>(true);
};

} // namespace parlo
