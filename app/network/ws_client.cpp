// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/ws_client.h"

#include "utils/json_text.h"

#include <QTimer>
#include <QWebSocket>
#include <chrono>

namespace parlo {

namespace {

// A closing handshake that the server never answers does not keep the socket.
constexpr std::chrono::seconds closingLimit{5};
// An event is a few records; a frame beyond this is no event and closes the connection.
constexpr quint64 maxMessageBytes = 1 << 20;

} // namespace

WsClient::WsClient(EventHandler onEvent, std::function<void()> onDisconnected,
                   std::function<void()> onConnected, WsKeepalive keepalive)
    : _onEvent(std::move(onEvent)), _onDisconnected(std::move(onDisconnected)),
      _onConnected(std::move(onConnected)), _keepalive(keepalive)
{
    _quiet.setSingleShot(true);
    QObject::connect(&_quiet, &QTimer::timeout, &_sockets, [this] { _onQuietTimeout(); });
}

void WsClient::connect(const QUrl &url)
{
    disconnect();
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, &_sockets);
    _channel = socket;
    socket->setMaxAllowedIncomingFrameSize(maxMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    QObject::connect(socket, &QWebSocket::textMessageReceived, &_sockets,
                     [this](const QString &text) { _onMessage(text); });
    QObject::connect(socket, &QWebSocket::connected, &_sockets, [this] { _onOpened(); });
    QObject::connect(socket, &QWebSocket::pong, &_sockets, [this] { _onAnswered(); });
    // An error and the end that follows it are one loss: the first one detaches
    // the socket, as `disconnect` does for a connection it replaces.
    QObject::connect(socket, &QWebSocket::disconnected, &_sockets, [this, socket] { _onLost(socket); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &_sockets,
                     [this, socket] { _onLost(socket); });
    // The opening handshake is the first answer awaited.
    _awaitingAnswer = true;
    _quiet.start(_keepalive.answerLimit);
    socket->open(url);
}

void WsClient::disconnect()
{
    QWebSocket *socket = _channel;
    if (!socket)
        return;
    _channel = nullptr;
    _quiet.stop();
    socket->disconnect(&_sockets);
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(closingLimit, socket, &QObject::deleteLater);
    socket->close();
}

std::optional<WsEvent> parseWsEvent(const QString &text)
{
    nlohmann::json frame = parseJson(text.toStdString());
    if (!frame.is_object())
        return std::nullopt;
    const auto type = frame.find("type");
    if (type == frame.end() || !type->is_string())
        return std::nullopt;
    WsEvent event{QString::fromStdString(type->get<std::string>()), nullptr};
    // Moved out, not copied: copying walks the whole tree.
    if (const auto data = frame.find("data"); data != frame.end())
        event.data = std::move(*data);
    return event;
}

void WsClient::_onMessage(const QString &text) const
{
    const std::optional<WsEvent> event = parseWsEvent(text);
    if (!event)
        return;
    try {
        _onEvent(event->type, event->data);
    } catch (...) {
        // A failing handler loses only its own event.
    }
}

void WsClient::_onOpened()
{
    _onAnswered();
    if (_onConnected)
        _onConnected();
}

void WsClient::_onAnswered()
{
    _awaitingAnswer = false;
    _quiet.start(_keepalive.pingInterval);
}

// A NAT that forgot the connection, or a frozen peer, closes nothing: only silence tells.
void WsClient::_onQuietTimeout()
{
    if (!_channel)
        return;
    if (_awaitingAnswer) {
        QWebSocket *socket = _channel;
        // Detached first, so that its end reports nothing more.
        _onLost(socket);
        socket->abort();
        return;
    }
    _awaitingAnswer = true;
    _quiet.start(_keepalive.answerLimit);
    _channel->ping();
}

void WsClient::_onLost(QWebSocket *socket)
{
    _channel = nullptr;
    _quiet.stop();
    socket->disconnect(&_sockets);
    socket->deleteLater();
    _onDisconnected();
}

} // namespace parlo
