#include "platform/portal_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>

namespace parlo {

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");
} // namespace

PortalColorScheme::PortalColorScheme(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // QtDBus looks the slot's parameter types up by name, and a type this process has
    // not used yet has none: the connection would fail without a word.
    qRegisterMetaType<QDBusVariant>();
    // Listening first: a switch between the read and the connection is not lost.
    if (!bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                     SLOT(_onSettingChanged(QString, QString, QDBusVariant))))
        qWarning("Cannot follow the desktop's colour-scheme changes");
    QDBusMessage read = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    read << group << key;
    const QDBusMessage reply = bus.call(read, QDBus::Block, readTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        _initial = darkFromValue(reply.arguments().constFirst());
}

std::optional<bool> PortalColorScheme::darkFromValue(const QVariant &value)
{
    // Read wraps the value in one more variant than SettingChanged does.
    QVariant inner = value;
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    if (inner.metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    switch (inner.toUInt()) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

void PortalColorScheme::_onSettingChanged(const QString &changedGroup, const QString &changedKey,
                                          const QDBusVariant &value)
{
    if (changedGroup == group && changedKey == key)
        emit preferenceChanged(darkFromValue(value.variant()));
}

} // namespace parlo
