// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// The base colour roles of a theme.
struct ColorScheme {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onSurface MEMBER onSurface)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor onError MEMBER onError)

public:
    QColor surface, onSurface, primary, onPrimary, secondary, onSecondary, error, onError;
    bool operator==(const ColorScheme &) const = default;
};

// The application palette every screen reads from the current theme.
struct AppColors {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QColor sidebar MEMBER sidebar)
    Q_PROPERTY(QColor fill MEMBER fill)
    Q_PROPERTY(QColor hover MEMBER hover)
    Q_PROPERTY(QColor selected MEMBER selected)
    Q_PROPERTY(QColor accent MEMBER accent)
    Q_PROPERTY(QColor onAccent MEMBER onAccent)
    Q_PROPERTY(QColor peerBubble MEMBER peerBubble)
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary)
    Q_PROPERTY(QColor border MEMBER border)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary)

public:
    QColor sidebar, fill, hover, selected, accent, onAccent, peerBubble, textPrimary, border, textSecondary;
    bool operator==(const AppColors &) const = default;

    static AppColors light();
    static AppColors dark();
};

// Colours of states and marks beside the palette: fixed in the default themes,
// stronger in the high-contrast ones.
struct MarkColors {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QColor danger MEMBER danger)
    Q_PROPERTY(QColor onDanger MEMBER onDanger)
    Q_PROPERTY(QColor warning MEMBER warning)
    Q_PROPERTY(QColor presenceOffline MEMBER presenceOffline)
    Q_PROPERTY(QColor fieldEdge MEMBER fieldEdge)
    Q_PROPERTY(QColor buttonRing MEMBER buttonRing)
    Q_PROPERTY(QColor errorText MEMBER errorText)
    Q_PROPERTY(QColor avatarShade MEMBER avatarShade)

public:
    QColor danger;          // destructive actions, errors, the unread badge
    QColor onDanger;        // text on `danger`
    QColor warning;         // burn-after-read and changed keys
    QColor presenceOffline; // the offline dot
    QColor fieldEdge;       // a text field's edge at rest
    QColor buttonRing;      // the focus ring around the filled main button
    QColor errorText;       // an inline error on its faint red box
    QColor avatarShade;     // laid over an avatar's colour, under its white initial
    bool operator==(const MarkColors &) const = default;
};

// Typography and geometry of the shared components, with the colours that
// are derived from the scheme (translucent primaries).
struct ComponentStyles {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QFont body MEMBER body)
    Q_PROPERTY(int iconSize MEMBER iconSize)
    Q_PROPERTY(int appBarHeight MEMBER appBarHeight)
    Q_PROPERTY(QFont appBarTitle MEMBER appBarTitle)
    Q_PROPERTY(qreal fieldRadius MEMBER fieldRadius)
    Q_PROPERTY(qreal fieldPadding MEMBER fieldPadding)
    Q_PROPERTY(qreal fieldFocusBorderWidth MEMBER fieldFocusBorderWidth)
    Q_PROPERTY(QColor fieldFocusBorder MEMBER fieldFocusBorder)
    Q_PROPERTY(qreal fieldErrorBorderWidth MEMBER fieldErrorBorderWidth)
    Q_PROPERTY(QFont fieldLabel MEMBER fieldLabel)
    Q_PROPERTY(int buttonHeight MEMBER buttonHeight)
    Q_PROPERTY(qreal buttonRadius MEMBER buttonRadius)
    Q_PROPERTY(QFont buttonLabel MEMBER buttonLabel)
    Q_PROPERTY(QFont textButtonLabel MEMBER textButtonLabel)
    Q_PROPERTY(qreal dialogRadius MEMBER dialogRadius)
    Q_PROPERTY(QFont dialogTitle MEMBER dialogTitle)
    Q_PROPERTY(QFont dialogContent MEMBER dialogContent)
    Q_PROPERTY(qreal toastRadius MEMBER toastRadius)
    Q_PROPERTY(QFont toastText MEMBER toastText)
    Q_PROPERTY(qreal tooltipRadius MEMBER tooltipRadius)
    Q_PROPERTY(QColor tooltipBackground MEMBER tooltipBackground)
    Q_PROPERTY(QFont tooltipText MEMBER tooltipText)
    Q_PROPERTY(qreal tooltipPaddingH MEMBER tooltipPaddingH)
    Q_PROPERTY(qreal tooltipPaddingV MEMBER tooltipPaddingV)
    Q_PROPERTY(int dividerThickness MEMBER dividerThickness)

public:
    QFont body;
    int iconSize = 22;
    int appBarHeight = 56;
    QFont appBarTitle;
    qreal fieldRadius = 14;
    qreal fieldPadding = 16;
    qreal fieldFocusBorderWidth = 1.4;
    QColor fieldFocusBorder;
    qreal fieldErrorBorderWidth = 1.2;
    QFont fieldLabel;
    int buttonHeight = 50;
    qreal buttonRadius = 14;
    QFont buttonLabel;
    QFont textButtonLabel;
    qreal dialogRadius = 18;
    QFont dialogTitle;
    QFont dialogContent;
    qreal toastRadius = 12;
    QFont toastText;
    qreal tooltipRadius = 8;
    QColor tooltipBackground;
    QFont tooltipText;
    qreal tooltipPaddingH = 10;
    qreal tooltipPaddingV = 6;
    int dividerThickness = 1;
    bool operator==(const ComponentStyles &) const = default;

    // The same styles with every font `factor` times its size.
    ComponentStyles withTextScale(qreal factor) const;
};

// One complete theme: brightness, colour scheme, palette and component styles.
class AppTheme {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(bool dark MEMBER isDark)
    Q_PROPERTY(parlo::ColorScheme scheme MEMBER scheme)
    Q_PROPERTY(parlo::AppColors colors MEMBER colors)
    Q_PROPERTY(parlo::ComponentStyles styles MEMBER styles)
    Q_PROPERTY(parlo::MarkColors marks MEMBER marks)
    Q_PROPERTY(bool highContrast MEMBER highContrast)

public:
    bool isDark = false;
    bool highContrast = false;
    ColorScheme scheme;
    AppColors colors;
    ComponentStyles styles;
    MarkColors marks;
    bool operator==(const AppTheme &) const = default;

    static AppTheme light();
    static AppTheme dark();
    // Every text at least 4.5:1 against what it stands on, every edge and mark 3:1.
    static AppTheme lightHighContrast();
    static AppTheme darkHighContrast();
    static AppTheme of(bool dark, bool highContrast);
    static AppTheme build(QColor background, bool dark, const AppColors &palette, QColor foreground);

    // The theme `t` of the way from `from` to `to`: every colour is blended,
    // everything else is taken from `to`.
    static AppTheme mix(const AppTheme &from, const AppTheme &to, qreal t);
};

// A font of the application's fallback chain; `pixelSize` may be fractional.
QFont appFont(qreal pixelSize, int weight = QFont::Normal, qreal letterSpacing = 0);
// `font` `factor` times its size.
QFont scaledFont(QFont font, qreal factor);

// Fixed colours, the same in both themes.
namespace fixed {
inline const QColor danger = QColor::fromRgba(0xFFD0453E);
inline const QColor presenceOnline = QColor::fromRgba(0xFF34C759);
inline const QColor presenceOffline = QColor::fromRgba(0xFFB0B0B5);
inline const QColor warning = QColor::fromRgba(0xFFFF9500);
QList<QColor> avatarPalette();
} // namespace fixed

// The contrast ratio of two opaque colours by WCAG 2.x, from 1 to 21.
qreal contrastRatio(const QColor &a, const QColor &b);
// `color` as it shows over the opaque `backdrop`.
QColor over(const QColor &color, const QColor &backdrop);

} // namespace parlo
