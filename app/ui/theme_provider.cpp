// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/theme_provider.h"

#include "platform/system_theme.h"

#include <type_traits>

namespace parlo {

// Fails the build if `systemDark` ever gets a default, since the engine would then build the
// singleton itself and skip the system watcher that create() wires up.
static_assert(!std::is_default_constructible_v<ThemeProvider>, "the engine would skip create()");

ThemeProvider::ThemeProvider(bool systemDark, QObject *parent) : QObject(parent), _systemDark(systemDark)
{
    // `_current` and `_target` start equal, so no fade is needed until `_apply` picks a different
    // target.
    _target = _current = systemDark ? AppTheme::dark() : AppTheme::light();
    // Progress runs from 0 to 1 over `fadeMs` (200 ms), and each step goes to `_step`, which mixes
    // `_from` towards `_target`.
    _fade.setDuration(fadeMs);
    _fade.setStartValue(0.0);
    _fade.setEndValue(1.0);
    connect(&_fade, &QVariantAnimation::valueChanged, this, &ThemeProvider::_step);
}

ThemeProvider *ThemeProvider::create(QQmlEngine *, QJSEngine *)
{
    // The watcher's first answers seed the provider. Reparenting ties the watcher's lifetime to
    // the singleton. If the desktop is already high-contrast, `setSystemHighContrast` goes on to
    // `_apply(true)` and fades in from the plain theme.
    auto *system = new SystemTheme;
    auto *provider = new ThemeProvider(system->dark());
    provider->setSystemHighContrast(system->highContrast());
    system->setParent(provider);
    connect(system, &SystemTheme::darkChanged, provider, &ThemeProvider::setSystemDark);
    connect(system, &SystemTheme::highContrastChanged, provider, &ThemeProvider::setSystemHighContrast);
    return provider;
}

void ThemeProvider::setHighContrastChosen(bool on)
{
    if (_highContrastChosen == on)
        return;
    _highContrastChosen = on;
    emit highContrastChosenChanged();
    _apply(false);
}

void ThemeProvider::setTextScale(qreal scale)
{
    // Zero and negative scales are ignored, as are values within qFuzzyCompare of the current one.
    if (qFuzzyCompare(_textScale, scale) || scale <= 0)
        return;
    _textScale = scale;
    _apply(false);
    emit changed(); // for `fonts`, also when the styles come out the same
}

void ThemeProvider::setSystemHighContrast(bool high)
{
    if (_systemHighContrast == high)
        return;
    _systemHighContrast = high;
    // Desktop changes pass `fade = true`, while the user's own choices pass false and switch at
    // once.
    _apply(true);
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

void ThemeProvider::_apply(bool fade)
{
    // System mode follows `_systemDark`, while Light and Dark ignore it. High contrast is on when
    // either the user or the desktop asks for it.
    const bool dark = _mode == System ? _systemDark : _mode == Dark;
    AppTheme target = AppTheme::of(dark, _highContrastChosen || _systemHighContrast);
    target.styles = target.styles.withTextScale(_textScale);
    // A target equal to the last one, even in mid-fade, leaves any running fade alone and emits
    // nothing.
    if (target == _target)
        return;
    // A change in mid-fade starts from the colours now on screen. At progress 0.5, for example,
    // the new fade begins from that half mix, not from the old theme.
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
    // `dark()` and `highContrast()` read `_target`, so they flip when a fade starts, while the
    // colour properties follow `_current` step by step.
    _current = AppTheme::mix(_from, _target, progress.toReal());
    emit changed();
}

} // namespace parlo
