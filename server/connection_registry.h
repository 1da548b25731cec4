// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class QWebSocket;

namespace parlo {

struct DeviceInfo {
    QString deviceId;
    QString deviceName;
    QString platform;
};

// Who is connected right now: the open WebSockets per user and the device
// each one announced. Sending goes through here.
class ConnectionRegistry final {
public:
    // Returns true when this is the user's first open connection.
    bool add(qint64 userId, const DeviceInfo &device, QWebSocket *socket);
    // The user of a removed socket when that was their last connection.
    struct Removal {
        qint64 userId;
        bool wasLast;
    };
    std::optional<Removal> remove(QWebSocket *socket);
    QList<QWebSocket *> socketsOf(qint64 userId) const;

    bool isOnline(qint64 userId) const;
    bool isDeviceOnline(qint64 userId, const QString &deviceId) const;
    // Connected devices of the user, one entry per device id, without `exceptDeviceId`.
    QList<DeviceInfo> devices(qint64 userId, const QString &exceptDeviceId) const;

    // Unsent bytes a connection may hold; one that holds more is dropped.
    static constexpr qint64 maxQueued = 4 * 1024 * 1024;

    // Sends one event frame to every connection of the user, except those of
    // the device `skipDeviceId` when it is not empty.
    void send(qint64 userId, const std::string &type, const nlohmann::json &data,
              const QString &skipDeviceId = {}) const;

private:
    struct Connection {
        qint64 userId;
        DeviceInfo device;
        QWebSocket *socket;
    };
    std::vector<Connection> _connections;
};

} // namespace parlo
