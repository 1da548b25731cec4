// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system_theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#if defined(Q_OS_WIN)
#include <QSettings>
#include <QTimer>
#elif defined(PARLO_HAVE_PORTAL)
#include "platform/portal_color_scheme.h"
#endif

namespace parlo {

namespace {
#if defined(Q_OS_WIN)
std::optional<bool> registryDark()
{
    // The hive path is read through QSettings' native format, which reads the Windows registry.
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // A missing value gives no stated preference, so the palette decides instead.
    if (!light.isValid())
        return std::nullopt;
    // AppsUseLightTheme 0 means dark; for example 1 gives false and 0 gives true.
    return light.toInt() == 0;
}
#endif
} // namespace

SystemTheme::SystemTheme(QObject *parent) : QObject(parent)
{
    // An application-wide filter sees ApplicationPaletteChange, which is sent to qApp itself.
    qApp->installEventFilter(this);
#if defined(Q_OS_WIN)
    // The registry value has no change signal that reaches us; reading it is cheap.
    _stated = registryDark();
    // The registry is read again every 2000 ms. _update only emits when the result differs, so
    // unchanged polls stay silent.
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
        _stated = registryDark();
        _update();
    });
    poll->start(2000);
#elif defined(PARLO_HAVE_PORTAL)
    auto *portal = new PortalColorScheme(this);
    // The portal's current answer is read once here; later changes arrive through
    // preferenceChanged.
    _stated = portal->initial();
    connect(portal, &PortalColorScheme::preferenceChanged, this, [this](std::optional<bool> dark) {
        _stated = dark;
        _update();
    });
    _highContrast = portal->initialHighContrast();
    connect(portal, &PortalColorScheme::highContrastChanged, this, [this](bool high) {
        // Repeats of the same value are dropped, so highContrastChanged only fires on a real
        // change.
        if (high == _highContrast)
            return;
        _highContrast = high;
        emit highContrastChanged(high);
    });
#endif
    // The first value is set without a signal, since nothing is connected yet.
    _dark = _stated.value_or(darkFromPalette(QGuiApplication::palette()));
}

bool SystemTheme::darkFromPalette(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    // Below half lightness counts as dark; for example, a window of #202020 has lightness about
    // 0.13, so it is dark.
    return window.lightnessF() < 0.5;
}

bool SystemTheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        _update();
    // The event is passed on and never consumed, so the rest of the application still receives the
    // palette change.
    return QObject::eventFilter(watched, event);
}

void SystemTheme::_update()
{
    // A stated preference always wins; the palette is only a fallback when none is stated.
    const bool dark = _stated.value_or(darkFromPalette(QGuiApplication::palette()));
    if (dark == _dark)
        return;
    _dark = dark;
    emit darkChanged(dark);
}

} // namespace parlo
