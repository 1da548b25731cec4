// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_notifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace parlo {

namespace {
const QString notifyService = QStringLiteral("org.freedesktop.Notifications");
const QString notifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notifyInterface = QStringLiteral("org.freedesktop.Notifications");
// Used both as the Notify icon argument and as the desktop-entry hint, so the service can tie the
// notification to the installed application.
const QString desktopEntry = QStringLiteral("chat.parlo.Parlo");
} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject *parent)
    : NotificationSink(parent), _bus(std::move(bus))
{
    // Without a bus the notifier stays silent: show also returns early, and no service signal is
    // followed.
    if (!_bus.isConnected())
        return;
    _bus.connect(notifyService, notifyPath, notifyInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(_onActionInvoked(uint, QString)));
    _bus.connect(notifyService, notifyPath, notifyInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(_onClosed(uint, uint)));
}

void DesktopNotifier::show(const DesktopNotice &notice)
{
    if (!_bus.isConnected())
        return;
    // While a key's Notify call is unanswered, the newest notice is only recorded. It is sent when
    // the answer brings the id to replace. Two more notices before the answer keep only the last.
    const auto sending = _sending.find(notice.key);
    if (sending != _sending.end()) {
        *sending = notice;
        return;
    }
    _send(notice);
}

void DesktopNotifier::_send(const DesktopNotice &notice)
{
    // Marks the key as in flight, with no follow-up notice yet.
    _sending.insert(notice.key, std::nullopt);
    QDBusMessage call =
        QDBusMessage::createMethodCall(notifyService, notifyPath, notifyInterface, QStringLiteral("Notify"));
    const QStringList actions{QStringLiteral("default"),
                              QCoreApplication::translate("DesktopNotifier", "打开")};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry},
                            {QStringLiteral("category"), QStringLiteral("im.received")}};
    // Notify's arguments in order: application name, replaces_id (0 makes a new notification, else
    // the id the service gave this key), icon, summary, body, action id and label pairs, hints,
    // and expiry -1 so the server picks it.
    call << QStringLiteral("Parlo") << _ids.value(notice.key, 0u) << desktopEntry << notice.title
         << notice.body << actions << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call), this);
    const QString key = notice.key;
    // The key is captured by value because the notice may no longer exist when the reply arrives.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher *reply) {
        reply->deleteLater();
        const QDBusPendingReply<uint> id = *reply;
        // A failed call gives no id, so whatever id the key had before stays in `_ids`.
        _onSent(key, id.isError() ? std::nullopt : std::optional(id.value()));
    });
}

void DesktopNotifier::_onSent(const QString &key, std::optional<uint> id)
{
    if (id)
        _ids.insert(key, *id);
    // take removes the in-flight mark. A notice shown in the meantime is sent now, replacing the
    // id just stored.
    const std::optional<DesktopNotice> next = _sending.take(key);
    if (next)
        _send(*next);
}

void DesktopNotifier::_onActionInvoked(uint id, const QString &action)
{
    // QHash::key searches all entries and gives an empty string when no key holds this id, for
    // example for another program's notification on the same service.
    const QString key = _ids.key(id);
    if (action == QLatin1String("default") && !key.isEmpty())
        emit activated(key);
}

void DesktopNotifier::_onClosed(uint id, uint)
{
    // Forgetting the id makes the next notice for this key a new notification rather than a
    // replacement of a closed one.
    const QString key = _ids.key(id);
    if (!key.isEmpty())
        _ids.remove(key);
}

} // namespace parlo
