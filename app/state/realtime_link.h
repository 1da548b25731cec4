// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/ws_client.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket> // completes the socket type that ws_client.h only declares
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// Who connects: the session's token and this installation's device.
struct RealtimeIdentity {
    QString token;
    std::optional<QString> deviceId;
    std::optional<QString> deviceName;
};

// The WebSocket side of the signed-in session: one connection, the server's
// events turned into signals, and reconnection after a loss with a growing
// delay (3, 3, 6, 12, 24, then 30 seconds), at most one pending at a time.
// A connection that goes silent counts as lost (`WsKeepalive`).
class RealtimeLink : public QObject {
    Q_OBJECT

public:
    // `delayScale` shortens the reconnection delays in tests, as `keepalive` does the
    // wait for a silent connection.
    explicit RealtimeLink(QUrl wsBaseUrl, double delayScale = 1.0, WsKeepalive keepalive = {},
                          QObject *parent = nullptr);

    // The connection URL: path "/ws" and the form-encoded query in a fixed order.
    static QUrl connectionUrl(const QUrl &wsBaseUrl, const RealtimeIdentity &identity);
    // The chat event for a conversation's news: the other party's user id, or -1
    // when that cannot be told (no data, no session, no ids).
    static qint64 chatPeer(const nlohmann::json &data, std::optional<qint64> ownId);
    // Delay before the reconnection that follows `attempts` earlier ones.
    static std::chrono::seconds reconnectDelay(int attempts);

    void connectAs(const RealtimeIdentity &identity);
    // Closes the connection, drops a pending reconnection and starts the delays afresh.
    void disconnect();

    // The WebSocket's event callback: every event restarts the delays from the shortest.
    void _onWsEvent(const QString &type, const nlohmann::json &data);

    int reconnectAttempts() const { return _reconnectAttempts; }
    // The delay of the pending reconnection, when one is pending.
    std::optional<std::chrono::milliseconds> pendingReconnect() const;

signals:
    // Every event as it arrives, before it is acted on.
    void eventReceived(const QString &type, const nlohmann::json &data);
    // A "message" or "recall" event, with its data.
    void conversationChanged(const nlohmann::json &data);
    void presenceChanged(qint64 userId, bool online);
    // The delay after a loss is over; the owner connects again if it still has a session.
    void reconnectDue();
    // A connection opened after a loss: events may have been missed meanwhile.
    void reconnected();
    // An attempt ended before the connection opened. The handshake tells no status, so
    // this may be the server refusing the session.
    void attemptFailed();

private:
    void _onWsConnected();
    void _onWsDisconnected();
    // False when the object is not a well-formed presence entry.
    bool _applyPresence(const nlohmann::json &entry);

    QUrl _wsBaseUrl;
    double _delayScale;
    int _reconnectAttempts = 0;
    bool _opened = false; // the current connection
    bool _lost = false;   // since a connection of this session last opened
    QTimer _reconnectTimer;
    WsClient _wsClient;
};

} // namespace parlo
