// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notification_sink.h"

#include <QDBusConnection>
#include <QHash>
#include <optional>

namespace parlo {

// Desktop notifications through the freedesktop notification service on the
// session bus. A notice with the key of one still shown replaces it in place
// (`replaces_id`); one shown while the first is still being sent waits for its id.
class DesktopNotifier : public NotificationSink {
    Q_OBJECT

public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void show(const DesktopNotice &notice) override;

private slots:
    void _onActionInvoked(uint id, const QString &action);
    void _onClosed(uint id, uint reason);

private:
    void _send(const DesktopNotice &notice);
    void _onSent(const QString &key, std::optional<uint> id);

    QDBusConnection _bus;
    // The service's id of the notification shown for each key.
    QHash<QString, uint> _ids;
    // Keys whose Notify call has not answered yet, with the notice to show after it.
    QHash<QString, std::optional<DesktopNotice>> _sending;
};

} // namespace parlo
