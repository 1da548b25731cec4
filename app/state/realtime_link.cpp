// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/realtime_link.h"

#include "platform/host.h"

#include <algorithm>
#include <utility>

namespace parlo {

namespace {

constexpr int maxAttempts = 6;

// HTML form encoding: UTF-8, percent-escapes, a blank as "+".
QString formEncoded(const QString &value)
{
    QString text = QString::fromLatin1(QUrl::toPercentEncoding(value, "*", "~"));
    return text.replace(QLatin1String("%20"), QLatin1String("+"));
}

} // namespace

RealtimeLink::RealtimeLink(QUrl wsBaseUrl, double delayScale, WsKeepalive keepalive, QObject *parent)
    : QObject(parent), _wsBaseUrl(std::move(wsBaseUrl)), _delayScale(delayScale),
      _wsClient([this](const QString &type, const nlohmann::json &data) { _onWsEvent(type, data); },
                [this] { _onWsDisconnected(); }, [this] { _onWsConnected(); }, keepalive)
{
    _reconnectTimer.setSingleShot(true);
    connect(&_reconnectTimer, &QTimer::timeout, this, &RealtimeLink::reconnectDue);
}

QUrl RealtimeLink::connectionUrl(const QUrl &wsBaseUrl, const RealtimeIdentity &identity)
{
    QStringList pairs{QStringLiteral("token=") + formEncoded(identity.token)};
    if (identity.deviceId)
        pairs << QStringLiteral("deviceId=") + formEncoded(*identity.deviceId);
    if (identity.deviceName)
        pairs << QStringLiteral("deviceName=") + formEncoded(*identity.deviceName);
    pairs << QStringLiteral("platform=") + formEncoded(platform::platformId());
    QUrl url = wsBaseUrl;
    url.setPath(QStringLiteral("/ws"));
    url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

qint64 RealtimeLink::chatPeer(const nlohmann::json &data, std::optional<qint64> ownId)
{
    if (!data.is_object() || !ownId)
        return -1;
    const auto integer = [&data](const char *key) -> std::optional<qint64> {
        const auto found = data.find(key);
        if (found == data.end() || !found->is_number_integer())
            return std::nullopt;
        return found->get<qint64>();
    };
    const std::optional<qint64> sender = integer("senderId");
    const std::optional<qint64> receiver = integer("receiverId");
    if (sender && *sender != *ownId)
        return *sender;
    // The user's own message from another device concerns its receiver.
    if (sender)
        return receiver.value_or(*ownId);
    return receiver.value_or(-1);
}

std::chrono::seconds RealtimeLink::reconnectDelay(int attempts)
{
    if (attempts <= 1)
        return std::chrono::seconds(3);
    if (attempts >= 5)
        return std::chrono::seconds(30);
    return std::chrono::seconds(3 << (attempts - 1));
}

void RealtimeLink::connectAs(const RealtimeIdentity &identity)
{
    _opened = false;
    _wsClient.connect(connectionUrl(_wsBaseUrl, identity));
}

void RealtimeLink::disconnect()
{
    _wsClient.disconnect();
    _reconnectTimer.stop();
    _reconnectAttempts = 0;
    _opened = false;
    _lost = false;
}

std::optional<std::chrono::milliseconds> RealtimeLink::pendingReconnect() const
{
    if (!_reconnectTimer.isActive())
        return std::nullopt;
    return _reconnectTimer.intervalAsDuration();
}

void RealtimeLink::_onWsEvent(const QString &type, const nlohmann::json &data)
{
    _reconnectAttempts = 0;
    emit eventReceived(type, data);
    if (type == QLatin1String("message") || type == QLatin1String("recall")) {
        emit conversationChanged(data);
    } else if (type == QLatin1String("presence")) {
        if (data.is_object())
            _applyPresence(data);
    } else if (type == QLatin1String("presence_batch") && data.is_array()) {
        for (const nlohmann::json &entry : data) {
            // A malformed entry ends the frame; the entries before it stay applied.
            if (entry.is_object() && !_applyPresence(entry))
                return;
        }
    }
}

bool RealtimeLink::_applyPresence(const nlohmann::json &entry)
{
    const auto userId = entry.find("userId");
    const auto online = entry.find("online");
    if (userId == entry.end() || !userId->is_number_integer() || online == entry.end() ||
        !online->is_boolean())
        return false;
    emit presenceChanged(userId->get<qint64>(), online->get<bool>());
    return true;
}

void RealtimeLink::_onWsConnected()
{
    _opened = true;
    if (std::exchange(_lost, false))
        emit reconnected();
}

void RealtimeLink::_onWsDisconnected()
{
    _lost = true;
    if (!std::exchange(_opened, false))
        emit attemptFailed();
    if (_reconnectTimer.isActive())
        return;
    const auto delay =
        std::chrono::duration<double, std::milli>(reconnectDelay(_reconnectAttempts)) * _delayScale;
    _reconnectAttempts = std::min(_reconnectAttempts + 1, maxAttempts);
    _reconnectTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
}

} // namespace parlo
