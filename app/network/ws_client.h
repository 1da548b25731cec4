#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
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

// The event in a text frame; none for a frame that is not an object with a text
// "type", is ill-formed or is nested too deep.
std::optional<WsEvent> parseWsEvent(const QString &text);

// The receive-only WebSocket connection for server events. It knows nothing
// of event types: each frame becomes (type, data), each lost connection one
// `onDisconnected`.
class WsClient final {
public:
    using EventHandler = std::function<void(const QString &type, const nlohmann::json &data)>;

    WsClient(EventHandler onEvent, std::function<void()> onDisconnected);
    WsClient(const WsClient &) = delete;
    WsClient &operator=(const WsClient &) = delete;

    // Replaces any current connection silently.
    void connect(const QUrl &url);
    // Closes the current connection without reporting it as lost.
    void disconnect();

    bool isConnected() const { return _channel != nullptr; }

private:
    void _onMessage(const QString &text) const;
    void _onLost(QWebSocket *socket);

    EventHandler _onEvent;
    std::function<void()> _onDisconnected;
    QObject _sockets; // parent of the current and of closing connections
    QPointer<QWebSocket> _channel;
};

} // namespace parlo
