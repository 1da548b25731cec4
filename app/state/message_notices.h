// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notification_sink.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

class AppState;

// What the notices need of the application's window.
struct WindowFocus {
    // The window is the focused one and not minimised.
    std::function<bool()> isActive;
    // Brings the window to the front and gives it the focus.
    std::function<void()> raise;
};

// Turns messages from friends into desktop notifications: titled with the
// friend's name, the body naming only the kind of message, one notification per
// friend updated in place. None for the user's own messages, while signed out,
// with notifications turned off, or for the conversation on screen in the
// focused window. Clicking one brings the window up and opens the conversation.
class MessageNotices : public QObject {
    Q_OBJECT

public:
    MessageNotices(AppState &state, NotificationSink &sink, WindowFocus window, QObject *parent = nullptr);

    // "文本消息", "[图片]", "[文件]" or "阅后即焚消息"; empty for an unknown kind.
    static QString bodyFor(const nlohmann::json &message);
    static QString keyFor(qint64 peerId);

private:
    struct Pending {
        qint64 peerId;
        QString body;
    };

    void _onEvent(const QString &type, const nlohmann::json &data);
    // Notices whose sender's name the lists did not hold yet.
    void _showPending();
    bool _show(qint64 peerId, const QString &body);
    void _onActivated(const QString &key);
    std::optional<QString> _nameOf(qint64 peerId) const;

    QPointer<AppState> _state;
    NotificationSink &_sink;
    WindowFocus _window;
    QList<Pending> _pending;
};

} // namespace parlo
