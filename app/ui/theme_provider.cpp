#include "ui/theme_provider.h"

#include "platform/system_theme.h"

#include <type_traits>

namespace parlo {

static_assert(!std::is_default_constructible_v<ThemeProvider>, "the engine would skip create()");

ThemeProvider::ThemeProvider(bool systemDark, QObject *parent) : QObject(parent), _systemDark(systemDark)
{
    _target = _current = systemDark ? AppTheme::dark() : AppTheme::light();
    _fade.setDuration(fadeMs);
    _fade.setStartValue(0.0);
    _fade.setEndValue(1.0);
    connect(&_fade, &QVariantAnimation::valueChanged, this, &ThemeProvider::_step);
}

ThemeProvider *ThemeProvider::create(QQmlEngine *, QJSEngine *)
{
    auto *system = new SystemTheme;
    auto *provider = new ThemeProvider(system->dark());
    system->setParent(provider);
    connect(system, &SystemTheme::darkChanged, provider, &ThemeProvider::setSystemDark);
    return provider;
}

void ThemeProvider::setMode(Mode mode)
{
    if (_mode == mode)
        return;
    _mode = mode;
    emit modeChanged();
    _apply(false);
}

void ThemeProvider::setSystemDark(bool dark)
{
    if (_systemDark == dark)
        return;
    _systemDark = dark;
    _apply(true);
}

QFont ThemeProvider::font(qreal pixelSize, int weight, qreal letterSpacing) const
{
    return appFont(pixelSize, weight, letterSpacing);
}

void ThemeProvider::_apply(bool fade)
{
    const bool dark = _mode == System ? _systemDark : _mode == Dark;
    AppTheme target = dark ? AppTheme::dark() : AppTheme::light();
    if (target == _target)
        return;
    _fade.stop();
    _from = _current;
    _target = std::move(target);
    if (fade) {
        _fade.start();
        return;
    }
    _current = _target;
    emit changed();
}

void ThemeProvider::_step(const QVariant &progress)
{
    _current = AppTheme::mix(_from, _target, progress.toReal());
    emit changed();
}

} // namespace parlo
