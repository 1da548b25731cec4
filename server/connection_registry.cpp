// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection_registry.h"

#include <QPointer>
#include <QWebSocket>
#include <algorithm>

namespace parlo {

bool ConnectionRegistry::add(qint64 userId, const DeviceInfo &device, QWebSocket *socket)
{
    // Checked before the push, so it tells whether the user had no connection before this one.
    const bool first = !isOnline(userId);
    _connections.push_back({userId, device, socket});
    return first;
}

std::optional<ConnectionRegistry::Removal> ConnectionRegistry::remove(QWebSocket *socket)
{
    const auto it = std::find_if(_connections.begin(), _connections.end(),
                                 [socket](const Connection &c) { return c.socket == socket; });
    if (it == _connections.end())
        return std::nullopt;
    const qint64 userId = it->userId;
    _connections.erase(it);
    // Checked after the erase: wasLast is true when no other connection of that user remains.
    return Removal{userId, !isOnline(userId)};
}

QList<QWebSocket *> ConnectionRegistry::socketsOf(qint64 userId) const
{
    QList<QWebSocket *> out;
    for (const Connection &c : _connections) {
        if (c.userId == userId)
            out << c.socket;
    }
    return out;
}

bool ConnectionRegistry::isOnline(qint64 userId) const
{
    return std::any_of(_connections.begin(), _connections.end(),
                       [userId](const Connection &c) { return c.userId == userId; });
}

bool ConnectionRegistry::isDeviceOnline(qint64 userId, const QString &deviceId) const
{
    return std::any_of(_connections.begin(), _connections.end(), [&](const Connection &c) {
        return c.userId == userId && c.device.deviceId == deviceId;
    });
}

QList<DeviceInfo> ConnectionRegistry::devices(qint64 userId, const QString &exceptDeviceId) const
{
    QList<DeviceInfo> out;
    for (const Connection &c : _connections) {
        // Connections without a device id and those of the excluded device are left out.
        if (c.userId != userId || c.device.deviceId.isEmpty() || c.device.deviceId == exceptDeviceId)
            continue;
        // A device with several sockets is listed once, with the information of its first
        // connection.
        const bool seen = std::any_of(out.begin(), out.end(),
                                      [&](const DeviceInfo &d) { return d.deviceId == c.device.deviceId; });
        if (!seen)
            out << c.device;
    }
    return out;
}

void ConnectionRegistry::send(qint64 userId, const std::string &type, const nlohmann::json &data,
                              const QString &skipDeviceId) const
{
    const nlohmann::json frame = {{"type", type}, {"data", data}};
    // Invalid UTF-8 in the data is replaced instead of making dump throw.
    const QString text =
        QString::fromStdString(frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Collected first: a failing socket may leave the registry while we send.
    QList<QPointer<QWebSocket>> targets;
    for (const Connection &c : _connections) {
        if (c.userId == userId && (skipDeviceId.isEmpty() || c.device.deviceId != skipDeviceId))
            targets << c.socket;
    }
    // A QPointer turns null when its socket was destroyed during an earlier send, and that target
    // is skipped.
    for (const QPointer<QWebSocket> &socket : targets) {
        if (!socket)
            continue;
        socket->sendTextMessage(text);
        // A peer that stops reading would otherwise queue our memory away.
        if (socket && socket->bytesToWrite() > maxQueued)
            socket->abort();
    }
}

} // namespace parlo
