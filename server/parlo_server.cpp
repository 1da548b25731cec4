// SPDX-License-Identifier: GPL-3.0-or-later
#include "parlo_server.h"

#include <QDir>
#include <QFile>

namespace parlo {

namespace {

// Returns the path so that it can run inside `_db`'s initializer, which creates and closes the
// folder before the database file is opened in it.
QString prepared(const QString &dataDir)
{
    // `mkpath` also succeeds when the folder already exists.
    if (!QDir().mkpath(dataDir))
        throw std::runtime_error("cannot create the data folder");
    // It holds password digests and wrapped private keys; a folder made by an earlier
    // run or by hand is closed too.
    if (!QFile::setPermissions(dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw std::runtime_error("cannot make the data folder owner-only");
    return dataDir;
}

} // namespace

// Members are built in the order declared in the header, not the order listed here. `_db` comes
// first, and `_router` comes before `_gate`, which is handed the router.
ParloServer::ParloServer(const QString &dataDir, const ConnectionLimits &limits)
    : _db(QDir(prepared(dataDir)).filePath(QStringLiteral("parlo.sqlite"))), _invites(_db),
      _accounts(_db, _invites), _profile(_db), _friends(_db, _registry),
      _files(_db, QDir(dataDir).filePath(QStringLiteral("files"))),
      _avatars(_db, _friends, QDir(dataDir).filePath(QStringLiteral("avatars"))),
      _messages(_db, _friends, _files, _registry), _conversations(_db, _registry),
      _router([this](const QByteArray &token) { return _accounts.userForToken(token); }),
      _gate(new UploadGate(_router, QDir(dataDir).filePath(QStringLiteral("incoming")), limits)),
      _hub(
          _http, [this](const QByteArray &token) { return _accounts.userForToken(token); }, _registry,
          _friends, _db)
{
    // With `_http` as its parent, Qt deletes the gate together with the HTTP server.
    _gate->setParent(&_http);
    _accounts.addRoutes(_router);
    _invites.addRoutes(_router);
    _profile.addRoutes(_router);
    _friends.addRoutes(_router);
    _files.addRoutes(_router, *_gate);
    _avatars.addRoutes(_router, *_gate);
    _messages.addRoutes(_router);
    _conversations.addRoutes(_router);
    _hub.addRoutes(_router);
    // Account deletion is registered here because it reaches into the hub, files, avatars and
    // accounts.
    _router.add(Router::Method::Delete, QStringLiteral("/api/auth/me"), Router::Access::Member,
                [this](const Call &c) { return _deleteAccount(c); });
    // The server upgrades only a request that a route took and answered with
    // nothing; the hub then admits or closes the WebSocket.
    _http.route(
        QStringLiteral("/ws"), [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            // A plain request to /ws goes through the router like any other. For an upgrade,
            // `refuseUnauthorized` either writes a 401 itself or leaves the responder untouched so
            // that the upgrade goes ahead.
            if (request.value(QByteArrayLiteral("Upgrade")).compare("websocket", Qt::CaseInsensitive) != 0)
                _router.dispatch(request, std::move(responder));
            else
                _hub.refuseUnauthorized(request, responder);
        });
    // Every path without its own route, which is all of them but /ws, goes through the router.
    _http.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        _router.dispatch(request, std::move(responder));
    });
}

quint16 ParloServer::listen(const QHostAddress &address, quint16 port)
{
    // On failure this returns 0. On success `serverPort` reports the port actually bound, which
    // matters when 0 was passed to take any free port.
    if (!_gate->listen(address, port))
        return 0;
    // The HTTP server is bound to the gate only once it is listening.
    _http.bind(_gate);
    return _gate->serverPort();
}

Reply ParloServer::_deleteAccount(const Call &call)
{
    const qint64 userId = call.userId();
    // Connections are closed first, which also announces the user as offline to friends. Stored
    // files and the avatar are removed before the account row itself.
    _hub.disconnectUser(userId);
    _files.removeFilesOf(userId);
    _avatars.removeAvatarOf(userId);
    _accounts.remove(userId);
    return Reply::data(nullptr);
}

} // namespace parlo
