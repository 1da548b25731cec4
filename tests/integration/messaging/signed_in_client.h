#pragma once

// One signed-in client of a running parlo-server, as the application holds it:
// its own preferences folder, REST client, cryptography and session.

#include "coro_test.h"
#include "crypto/crypto_service.h"
#include "network/api_client.h"
#include "services/auth_service.h"
#include "services/file_service.h"
#include "services/messaging_service.h"

#include <QTemporaryDir>

namespace parlo::test {

inline const QString testPassword = QStringLiteral("correct horse battery");

class SignedInClient {
    QTemporaryDir _prefs; // first: the session store lives in it

public:
    explicit SignedInClient(const QUrl &server)
        : api(server), crypto(), auth(api, crypto, SessionStore(StorageLocation{_prefs.path(), false}))
    {
    }

    void registerAccount(const QString &username, const QString &invite)
    {
        session = await(auth.registerAccount(username, testPassword, invite), std::chrono::seconds(60));
    }
    void login(const QString &username)
    {
        session = await(auth.login(username, testPassword), std::chrono::seconds(60));
    }

    MessagingService messaging() { return MessagingService(api, crypto, session); }
    FileService files() { return FileService(api, crypto, session); }
    qint64 id() const { return session.userId; }
    QString publicKey() const { return session.keyPair.publicBase64(); }

    ApiClient api;
    CryptoService crypto;
    AuthService auth;
    SessionData session;
};

} // namespace parlo::test
