// SPDX-License-Identifier: GPL-3.0-or-later
#include "realtime_hub.h"

#include "api_error.h"
#include "connection_registry.h"
#include "database.h"
#include "friends.h"
#include "names.h"
#include "records.h"
#include "request_log.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QWebSocket>
#include <cstdio>

namespace parlo {

namespace {

// Clients send nothing but control frames; anything larger is not ours.
constexpr qint64 maxIncoming = 16 * 1024;
// This limit and the one below count UTF-16 code units.
constexpr qsizetype maxDeviceId = 128;
constexpr qsizetype maxDeviceName = 64;
// Devices remembered per account (for the names of notes between them);
// the ones seen longest ago go first.
constexpr int maxDeviceRows = 16;

// A query value encoded as in an HTML form: '+' is a blank, "%2B" a plus.
QString formValue(const QUrl &url, QStringView key)
{
    // The fully encoded query keeps '+' and "%2B" apart until they are decoded below, so "a+b%2Bc"
    // gives "a b+c".
    const QString query = url.query(QUrl::FullyEncoded);
    for (QStringView pair : QStringView(query).split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QStringView name = eq < 0 ? pair : pair.first(eq);
        if (QUrl::fromPercentEncoding(name.toUtf8()) != key)
            continue;
        // A key without '=' has an empty value, the same result as a missing key.
        QByteArray value = eq < 0 ? QByteArray() : pair.sliced(eq + 1).toUtf8();
        value.replace('+', ' ');
        return QUrl::fromPercentEncoding(value);
    }
    return {};
}

// A device's name or platform as others may see it; empty (none) when it is
// too long or hides characters. Only the name is lost, not the connection:
// the default name comes from the host name, which the user did not type.
QString shownName(const QString &sent)
{
    const auto name = names::normalized(sent);
    // A name that is too long or is refused by `normalized` becomes empty, which is shown as no
    // name.
    return name && name->size() <= maxDeviceName ? *name : QString();
}

} // namespace

RealtimeHub::RealtimeHub(QAbstractHttpServer &server, Router::Authenticator authenticate,
                         ConnectionRegistry &registry, Friends &friends, Database &db)
    : _server(server), _authenticate(std::move(authenticate)), _registry(registry), _friends(friends), _db(db)
{
    // Every upgraded socket the HTTP server hands over arrives through `_accept`.
    connect(&_server, &QAbstractHttpServer::newWebSocketConnection, this, &RealtimeHub::_accept);
}

void RealtimeHub::refuseUnauthorized(const QHttpServerRequest &request, QHttpServerResponder &responder) const
{
    // With a valid token nothing is written, so the upgrade proceeds; `_admit` checks the token
    // again on the socket.
    if (_authenticate(formValue(request.url(), u"token").toUtf8()))
        return;
    const auto status = Reply::failure(ApiError::unauthorized()).send(*responder.socket());
    logRequest("GET", request.url().path(QUrl::FullyEncoded), int(status), 0);
}

void RealtimeHub::addRoutes(Router &router)
{
    // Lists the caller's devices as the registry reports them, given the optional `selfDeviceId`.
    // An empty name or platform is passed as an empty variant.
    router.add(Router::Method::Get, QStringLiteral("/api/devices"), Router::Access::Member,
               [this](const Call &call) {
                   nlohmann::json list = nlohmann::json::array();
                   for (const DeviceInfo &d : _registry.devices(
                            call.userId(), call.query(QStringLiteral("selfDeviceId")).value_or(QString())))
                       list.push_back(
                           {{"deviceId", d.deviceId.toStdString()},
                            {"deviceName", records::text(d.deviceName.isEmpty() ? QVariant() : d.deviceName)},
                            {"platform", records::text(d.platform.isEmpty() ? QVariant() : d.platform)}});
                   return Reply::data(list);
               });
}

void RealtimeHub::disconnectUser(qint64 userId)
{
    // The list is copied before the loop because `remove` changes the registry while it is
    // iterated.
    const QList<QWebSocket *> sockets = _registry.socketsOf(userId);
    for (QWebSocket *socket : sockets) {
        _registry.remove(socket);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        socket->deleteLater();
    }
    // Friends get a single offline notice, and only if the user had a socket.
    if (!sockets.isEmpty())
        _announce(userId, false);
}

void RealtimeHub::_accept()
{
    // Drains every pending connection on each signal, not just one.
    while (_server.hasPendingWebSocketConnections()) {
        QWebSocket *socket = _server.nextPendingWebSocketConnection().release();
        socket->setParent(this);
        // Frames and whole messages are both capped at 16 KiB.
        socket->setMaxAllowedIncomingFrameSize(maxIncoming);
        socket->setMaxAllowedIncomingMessageSize(maxIncoming);
        try {
            _admit(socket);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "internal error: %s\n", error.what());
            _registry.remove(socket);
            socket->abort();
            socket->deleteLater();
        }
    }
}

void RealtimeHub::_admit(QWebSocket *socket)
{
    const QUrl url = socket->requestUrl();
    std::optional<qint64> found;
    // Only /ws authenticates, so any other path is logged as 401 and closed.
    if (url.path() == QLatin1String("/ws"))
        found = _authenticate(formValue(url, u"token").toUtf8());
    logRequest("GET", url.path(QUrl::FullyEncoded), found ? 101 : 401, 0);
    if (!found) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unauthorized"));
        socket->deleteLater();
        return;
    }
    const qint64 userId = *found;
    const auto device = _deviceOf(url);
    if (!device) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid device"));
        socket->deleteLater();
        return;
    }
    // The disconnect handler is attached before the registry adds the socket, so a socket that
    // drops right away is still removed.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { _closed(socket); });
    // A connection without a device id is accepted but not remembered in the devices table.
    if (!device->deviceId.isEmpty())
        _remember(userId, *device);
    // `first` is true for the user's first open connection, and only then do friends hear that the
    // user is online.
    const bool first = _registry.add(userId, *device, socket);

    nlohmann::json batch = nlohmann::json::array();
    // The new socket alone gets a snapshot of every friend's presence.
    for (qint64 friendId : _friends.friendIds(userId))
        batch.push_back({{"userId", friendId}, {"online", _registry.isOnline(friendId)}});
    socket->sendTextMessage(
        QString::fromStdString(nlohmann::json{{"type", "presence_batch"}, {"data", batch}}.dump()));
    if (first)
        _announce(userId, true);
}

std::optional<DeviceInfo> RealtimeHub::_deviceOf(const QUrl &url)
{
    const QString deviceId = formValue(url, u"deviceId");
    // An empty device id passes; an id longer than 128 units, or holding hidden characters,
    // refuses the whole connection.
    if (deviceId.size() > maxDeviceId || !names::normalized(deviceId))
        return std::nullopt;
    return DeviceInfo{deviceId, shownName(formValue(url, u"deviceName")),
                      shownName(formValue(url, u"platform"))};
}

void RealtimeHub::_remember(qint64 userId, const DeviceInfo &device)
{
    Database::Transaction tx(_db);
    _db.exec(QStringLiteral("INSERT INTO devices (user_id, device_id, device_name, platform, last_seen) "
                            "VALUES (?, ?, ?, ?, ?) ON CONFLICT (user_id, device_id) DO UPDATE SET "
                            "device_name = excluded.device_name, platform = excluded.platform, "
                            "last_seen = excluded.last_seen"),
             {userId, device.deviceId, device.deviceName.isEmpty() ? QVariant() : device.deviceName,
              device.platform.isEmpty() ? QVariant() : device.platform, records::now()});
    // Only the 16 most recently seen devices are kept, with ties broken by newest rowid. A 17th
    // device evicts the one seen longest ago.
    _db.exec(QStringLiteral("DELETE FROM devices WHERE user_id = ? AND device_id NOT IN (SELECT device_id "
                            "FROM devices WHERE user_id = ? ORDER BY last_seen DESC, rowid DESC LIMIT ?)"),
             {userId, userId, maxDeviceRows});
    tx.commit();
}

void RealtimeHub::_closed(QWebSocket *socket)
{
    // A socket already removed, for example by `disconnectUser`, gives no removal and so no second
    // offline notice.
    const auto removal = _registry.remove(socket);
    socket->deleteLater();
    if (removal && removal->wasLast)
        _announce(removal->userId, false);
}

void RealtimeHub::_announce(qint64 userId, bool online)
{
    const nlohmann::json data = {{"userId", userId}, {"online", online}};
    // Each friend's connections get the presence change; friends with no connection are left to
    // the registry.
    for (qint64 friendId : _friends.friendIds(userId))
        _registry.send(friendId, "presence", data);
}

} // namespace parlo
