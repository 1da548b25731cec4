// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/message_notices.h"

#include "state/app_state.h"

#include <QCoreApplication>
#include <algorithm>

namespace parlo {

namespace {

// `_onActivated` parses this prefix back out of a clicked notification's key.
const QString keyPrefix = QStringLiteral("peer_");

std::optional<qint64> integerField(const nlohmann::json &data, const char *key)
{
    const auto found = data.find(key);
    // A missing field or one that is not an integer, such as "senderId":"5", gives none, and
    // `_onEvent` then drops the message.
    if (found == data.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<qint64>();
}

} // namespace

MessageNotices::MessageNotices(AppState &state, NotificationSink &sink, WindowFocus window, QObject *parent)
    : QObject(parent), _state(&state), _sink(sink), _window(std::move(window))
{
    connect(&state.realtime(), &RealtimeLink::eventReceived, this, &MessageNotices::_onEvent);
    // Every change of the application state retries the notices still waiting for a name.
    connect(&state, &AppState::changed, this, &MessageNotices::_showPending);
    connect(&_sink, &NotificationSink::activated, this, &MessageNotices::_onActivated);
}

QString MessageNotices::bodyFor(const nlohmann::json &message)
{
    // The burn flag is checked first, so such a notice never tells the kind of the message.
    const auto burn = message.find("burnAfter");
    if (burn != message.end() && burn->is_boolean() && burn->get<bool>())
        return QCoreApplication::translate("MessageNotices", "阅后即焚消息");
    const auto type = message.find("type");
    // A missing or non-string type gives an empty kind and so an empty body.
    const std::string kind = type != message.end() && type->is_string() ? type->get<std::string>() : "";
    if (kind == "text")
        return QCoreApplication::translate("MessageNotices", "文本消息");
    if (kind == "image")
        return QCoreApplication::translate("MessageNotices", "[图片]");
    if (kind == "file")
        return QCoreApplication::translate("MessageNotices", "[文件]");
    return {};
}

QString MessageNotices::keyFor(qint64 peerId)
{
    return keyPrefix + QString::number(peerId);
}

void MessageNotices::_onEvent(const QString &type, const nlohmann::json &data)
{
    // `_state` is a QPointer: once the AppState is gone, events are ignored.
    if (type != QLatin1String("message") || !data.is_object() || !_state)
        return;
    const std::optional<SessionData> &session = _state->session();
    const std::optional<qint64> sender = integerField(data, "senderId");
    const std::optional<qint64> receiver = integerField(data, "receiverId");
    // Own messages, from any device, and messages not addressed to this account.
    if (!session || !sender || *sender == session->userId || receiver != session->userId)
        return;
    if (!_state->messageNotifications())
        return;
    // Both conditions must hold to skip the notice: a visible chat in a window without focus still
    // gets one.
    if (_state->openChats().shows(*sender) && _window.isActive())
        return;
    const QString body = bodyFor(data);
    if (_show(*sender, body))
        return;
    // A new friend: the refresh this message started brings the name.
    _pending.erase(std::remove_if(_pending.begin(), _pending.end(),
                                  [&](const Pending &p) { return p.peerId == *sender; }),
                   _pending.end());
    // Only the newest message per sender waits, matching the one notification per friend.
    _pending.append({*sender, body});
}

void MessageNotices::_showPending()
{
    if (_pending.isEmpty() || !_state)
        return;
    // Signing out drops the waiting notices instead of showing them to the next account.
    if (!_state->session()) {
        _pending.clear();
        return;
    }
    // While the lists are loading, the next `changed` tries again.
    if (_state->loading())
        return;
    // Taking the list out first lets the senders still without a name be queued again, each once.
    const QList<Pending> waiting = std::exchange(_pending, {});
    for (const Pending &p : waiting) {
        if (!_show(p.peerId, p.body))
            _pending.append(p);
    }
}

bool MessageNotices::_show(qint64 peerId, const QString &body)
{
    const std::optional<QString> name = _nameOf(peerId);
    if (!name)
        return false;
    // Every message from a peer uses the same key, so the sink can replace that peer's earlier
    // notification.
    _sink.show({keyFor(peerId), *name, body});
    return true;
}

std::optional<QString> MessageNotices::_nameOf(qint64 peerId) const
{
    // Own-device conversations are skipped; the friend list is the fallback.
    for (const Conversation &c : _state->conversations()) {
        if (c.peerId == peerId && !c.isOwnDevice())
            return c.displayName();
    }
    for (const Friend &f : _state->friends()) {
        if (f.id == peerId)
            return f.displayName();
    }
    return std::nullopt;
}

void MessageNotices::_onActivated(const QString &key)
{
    bool numeric = false;
    // Example: "peer_42" gives 42. A key with another prefix, or with digits that do not parse,
    // leaves `numeric` false and the click is ignored.
    const qint64 peerId = key.startsWith(keyPrefix) ? key.mid(keyPrefix.size()).toLongLong(&numeric) : 0;
    if (!numeric || !_state || !_state->session())
        return;
    // The window comes up before the open request, so the chat opens in a visible window.
    _window.raise();
    _state->openChats().requestOpen(peerId);
}

} // namespace parlo
