// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>

namespace parlo {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");

// The value the portal's Read gives, or nothing when it does not answer or has no such key.
std::optional<QVariant> read(QDBusConnection &bus, const QString &name)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, PortalColorScheme::readTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

// Read wraps the value in one more variant than SettingChanged does.
QVariant unwrapped(const QVariant &value)
{
    QVariant inner = value;
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    return inner;
}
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
    if (!bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(_onSettingChanged(QString, QString, QDBusVariant))))
        qWarning("Cannot follow the desktop's colour-scheme changes");
    const std::optional<QVariant> scheme = read(bus, key);
    if (!scheme)
        return; // no portal: asking again would only wait as long once more
    _initial = darkFromValue(*scheme);
    _initialHighContrast = highContrastFromValue(read(bus, contrastKey).value_or(QVariant()));
}

bool PortalColorScheme::highContrastFromValue(const QVariant &value)
{
    const QVariant inner = unwrapped(value);
    return inner.metaType() == QMetaType::fromType<uint>() && inner.toUInt() == 1;
}

std::optional<bool> PortalColorScheme::darkFromValue(const QVariant &value)
{
    const QVariant inner = unwrapped(value);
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
    else if (changedGroup == group && changedKey == contrastKey)
        emit highContrastChanged(highContrastFromValue(value.variant()));
}

} // namespace parlo
