// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QWebSocket;

namespace parlo {

// One event frame from the server: its type and its data (null when it has none).
struct WsEvent {
    QString type;
    nlohmann::json data;
};

// How a connection that went silent without a close is noticed: a connection that
// has stood `pingInterval` without a ping is pinged, and the peer must answer the ping,
// like the opening handshake, within `answerLimit`.
struct WsKeepalive {
    std::chrono::milliseconds pingInterval{std::chrono::seconds(30)};
    std::chrono::milliseconds answerLimit{std::chrono::seconds(10)};
};

// The event in a text frame; none for a frame that is not an object with a text
// "type", is ill-formed or is nested too deep.
std::optional<WsEvent> parseWsEvent(const QString &text);

// The receive-only WebSocket connection for server events. It knows nothing
// of event types: each frame becomes (type, data), each opened connection one
// `onConnected`, each lost connection one `onDisconnected` (a peer that stops answering
// counts as lost).
class WsClient final {
public:
    using EventHandler = std::function<void(const QString &type, const nlohmann::json &data)>;

    WsClient(EventHandler onEvent, std::function<void()> onDisconnected,
             std::function<void()> onConnected = {}, WsKeepalive keepalive = {});
    WsClient(const WsClient &) = delete;
    WsClient &operator=(const WsClient &) = delete;

    // Replaces any current connection silently.
    void connect(const QUrl &url);
    // Closes the current connection without reporting it as lost.
    void disconnect();

    bool isConnected() const { return _channel != nullptr; }

private:
    void _onMessage(const QString &text) const;
    void _onOpened();
    void _onAnswered();
    void _onQuietTimeout();
    void _onLost(QWebSocket *socket);

    EventHandler _onEvent;
    std::function<void()> _onDisconnected;
    std::function<void()> _onConnected;
    WsKeepalive _keepalive;
    QObject _sockets; // parent of the current and of closing connections
    QPointer<QWebSocket> _channel;
    // Runs while the current connection waits: for an answer, or until its next ping.
    QTimer _quiet;
    bool _awaitingAnswer = false;
};

} // namespace parlo
