// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One signed-in client of a running parlo-server, as the application holds it: an
// AppState over its own preferences folder, with the session's services.

#include "coro_test.h"
#include "models/file_metadata.h"
#include "services/file_sending.h"
#include "state/app_state.h"

#include <QTemporaryDir>

namespace parlo::test {

inline const QString testPassword = QStringLiteral("correct horse battery");

class SignedInClient {
    QTemporaryDir _prefs; // first: the stores live in it

public:
    // Without `lan` the client takes no part in direct transfers; without `realtime` it
    // has no WebSocket, so no event starts a list refresh behind the test's back.
    explicit SignedInClient(const QUrl &server, std::optional<LanEndpoint> lan = std::nullopt,
                            bool realtime = false, WsKeepalive keepalive = {})
        : state(StorageLocation{_prefs.path(), false}, AppStateOptions{.serverBaseUrl = server,
                                                                       .reconnectScale = 0.01,
                                                                       .lan = std::move(lan),
                                                                       .realtime = realtime,
                                                                       .keepalive = keepalive}),
          api(state.api()), crypto(state.crypto()), auth(state.authService())
    {
        await(state.loadSettings());
    }

    void registerAccount(const QString &username, const QString &invite)
    {
        _start(await(auth.registerAccount(username, testPassword, invite), std::chrono::seconds(60)));
    }
    void login(const QString &username)
    {
        _start(await(auth.login(username, testPassword), std::chrono::seconds(60)));
    }

    const MessagingService &messaging() const { return *state.messaging(); }
    const FileService &files() const { return *state.files(); }
    qint64 id() const { return session.userId; }
    QString publicKey() const { return session.keyPair.publicBase64(); }
    QString preferencesFolder() const { return _prefs.path(); }

    AppState state;
    ApiClient &api;
    CryptoService &crypto;
    AuthService &auth;
    SessionData session;

private:
    void _start(SessionData signedIn)
    {
        session = signedIn;
        state.onAuthenticated(std::move(signedIn));
    }
};

// A file sent through the server as `name` from `from` to `to`, with the size its
// metadata claims; a picture by its name.
inline Message storedFile(const SignedInClient &from, const SignedInClient &to, const QString &name,
                          const QByteArray &bytes, std::optional<qint64> claimedSize = {})
{
    const FileUploadInfo stored = await(from.files().uploadEncryptedFile(bytes, name, to.publicKey()));
    const QString type = isImageFileName(name) ? QStringLiteral("image") : QStringLiteral("file");
    return await(from.messaging().sendFileMessage(
        name,
        storedFileMetadata(stored.fileId, stored.encryptedFileKey, name, claimedSize.value_or(stored.size)),
        to.id(), std::nullopt, std::nullopt, type));
}

} // namespace parlo::test
