// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme.h"

#include <QMetaProperty>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace parlo {

namespace {

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor lerp(const QColor &a, const QColor &b, qreal t)
{
    const auto at = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            at(a.alphaF(), b.alphaF()));
}

// Walks a gadget's properties so that a new colour in any part of the theme
// takes part in the cross-fade without being listed here.
QVariant blend(const QVariant &from, const QVariant &to, qreal t)
{
    if (to.metaType() == QMetaType::fromType<QColor>())
        return lerp(from.value<QColor>(), to.value<QColor>(), t);
    const QMetaObject *meta = to.metaType().metaObject();
    if (!meta || !(to.metaType().flags() & QMetaType::IsGadget))
        return to;
    QVariant out = to;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        property.writeOnGadget(out.data(), blend(property.readOnGadget(from.constData()),
                                                 property.readOnGadget(to.constData()), t));
    }
    return out;
}

ComponentStyles componentStyles(const ColorScheme &scheme)
{
    ComponentStyles s;
    s.body = appFont(14);
    s.appBarTitle = appFont(17, QFont::DemiBold, -0.2);
    s.fieldFocusBorder = withAlpha(scheme.primary, 0.55);
    s.fieldLabel = appFont(15);
    s.buttonLabel = appFont(15.5, QFont::DemiBold, 0.2);
    s.textButtonLabel = appFont(14, QFont::Medium);
    s.dialogTitle = appFont(17, QFont::Bold);
    s.dialogContent = appFont(14.5);
    s.toastText = appFont(14);
    s.tooltipBackground = withAlpha(scheme.primary, 0.92);
    s.tooltipText = appFont(12);
    return s;
}

} // namespace

AppColors AppColors::light()
{
    return {argb(0xFFF9F9FB), argb(0xFFF4F4F6), argb(0xFFEFEFF2), argb(0xFFE6E6EB), argb(0xFF0B72FF),
            argb(0xFFFFFFFF), argb(0xFFFFFFFF), argb(0xFF0D0D0D), argb(0xFFE6E6EA), argb(0xFF8E8E93)};
}

AppColors AppColors::dark()
{
    return {argb(0xFF171719), argb(0xFF2C2C2E), argb(0xFF26262A), argb(0xFF323236), argb(0xFF0A84FF),
            argb(0xFFFFFFFF), argb(0xFF2C2C2E), argb(0xFFECECEC), argb(0xFF2E2E32), argb(0xFF8E8E93)};
}

AppTheme AppTheme::light()
{
    AppTheme theme = build(argb(0xFFFFFFFF), false, AppColors::light(), argb(0xFF0D0D0D));
    // The ring stands out from both the black button and the page; the red of an
    // error line is deepened to read on its box.
    theme.marks = {fixed::danger,     argb(0xFFFFFFFF),    fixed::warning,   fixed::presenceOffline,
                   theme.colors.fill, theme.colors.accent, argb(0xFFB3261E), Qt::transparent};
    return theme;
}

AppTheme AppTheme::dark()
{
    AppTheme theme = build(argb(0xFF212121), true, AppColors::dark(), argb(0xFFECECEC));
    theme.marks = {fixed::danger,     argb(0xFFFFFFFF),    fixed::warning,   fixed::presenceOffline,
                   theme.colors.fill, theme.colors.accent, argb(0xFFFF6F66), Qt::transparent};
    return theme;
}

AppTheme AppTheme::lightHighContrast()
{
    const AppColors palette{argb(0xFFF9F9FB), argb(0xFFF4F4F6), argb(0xFFEFEFF2), argb(0xFFE6E6EB),
                            argb(0xFF0050C8), argb(0xFFFFFFFF), argb(0xFFFFFFFF), argb(0xFF000000),
                            argb(0xFF6E6E73), argb(0xFF3C3C43)};
    AppTheme theme = build(argb(0xFFFFFFFF), false, palette, argb(0xFF000000));
    theme.highContrast = true;
    theme.marks = {argb(0xFFB3261E), argb(0xFFFFFFFF),          argb(0xFF9A4A00), argb(0xFF6E6E73),
                   argb(0xFF6E6E73), AppColors::light().accent, argb(0xFFB3261E), withAlpha(Qt::black, 0.4)};
    theme.styles.fieldFocusBorder = theme.scheme.primary;
    return theme;
}

AppTheme AppTheme::darkHighContrast()
{
    const AppColors palette{argb(0xFF171719), argb(0xFF2C2C2E), argb(0xFF26262A), argb(0xFF323236),
                            argb(0xFF0050C8), argb(0xFFFFFFFF), argb(0xFF2C2C2E), argb(0xFFFFFFFF),
                            argb(0xFF98989F), argb(0xFFD1D1D6)};
    AppTheme theme = build(argb(0xFF212121), true, palette, argb(0xFFFFFFFF));
    theme.highContrast = true;
    theme.marks = {argb(0xFFFF6F66), argb(0xFF000000),         argb(0xFFFF9F0A), argb(0xFF98989F),
                   argb(0xFF98989F), AppColors::dark().accent, argb(0xFFFF6F66), withAlpha(Qt::black, 0.4)};
    theme.styles.fieldFocusBorder = theme.scheme.primary;
    return theme;
}

AppTheme AppTheme::of(bool dark, bool highContrast)
{
    if (highContrast)
        return dark ? darkHighContrast() : lightHighContrast();
    return dark ? AppTheme::dark() : AppTheme::light();
}

AppTheme AppTheme::build(QColor background, bool dark, const AppColors &palette, QColor foreground)
{
    // Black on light, white on dark: the primary is the strongest contrast to the page.
    const QColor primary = dark ? argb(0xFFFFFFFF) : argb(0xFF000000);
    const QColor onPrimary = dark ? argb(0xFF000000) : argb(0xFFFFFFFF);
    ColorScheme scheme{background, foreground, primary,       onPrimary,
                       primary,    onPrimary,  fixed::danger, argb(0xFFFFFFFF)};
    AppTheme theme;
    theme.isDark = dark;
    theme.colors = palette;
    theme.styles = componentStyles(scheme);
    theme.scheme = scheme;
    return theme;
}

AppTheme AppTheme::mix(const AppTheme &from, const AppTheme &to, qreal t)
{
    return blend(QVariant::fromValue(from), QVariant::fromValue(to), t).value<AppTheme>();
}

QFont appFont(qreal pixelSize, int weight, qreal letterSpacing)
{
    QFont font;
    font.setFamilies({QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei UI"),
                      QStringLiteral("Segoe UI"), QStringLiteral("Roboto"),
                      QStringLiteral("Noto Sans CJK SC")});
    // Pixel sizes are whole numbers; half-pixel sizes go through points at 96 logical dpi.
    if (pixelSize == std::floor(pixelSize))
        font.setPixelSize(int(pixelSize));
    else
        font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setWeight(QFont::Weight(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](qreal v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor &color, const QColor &backdrop)
{
    const qreal a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + backdrop.redF() * (1 - a)),
                            float(color.greenF() * a + backdrop.greenF() * (1 - a)),
                            float(color.blueF() * a + backdrop.blueF() * (1 - a)));
}

QFont scaledFont(QFont font, qreal factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * factor));
    else
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

ComponentStyles ComponentStyles::withTextScale(qreal factor) const
{
    ComponentStyles out = *this;
    const QMetaObject &meta = staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.metaType() == QMetaType::fromType<QFont>())
            property.writeOnGadget(&out, scaledFont(property.readOnGadget(this).value<QFont>(), factor));
    }
    return out;
}

namespace fixed {
QList<QColor> avatarPalette()
{
    return {argb(0xFF5B8DEF), argb(0xFF7C6BF0), argb(0xFF2FA98C), argb(0xFFE0A33E),
            argb(0xFFD9696B), argb(0xFF4FA8D8), argb(0xFFA06BD6), argb(0xFF57A05E)};
}
} // namespace fixed

} // namespace parlo
