// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme.h"

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace parlo {

// Text fonts of the theme's family chain at the app's text scale, for sizes the
// component styles do not name: `Theme.fonts.of(13, Font.Bold)`. A binding that
// reads `Theme.fonts` follows the scale.
struct ScaledFonts {
    Q_GADGET
    QML_ANONYMOUS

public:
    qreal factor = 1;
    Q_INVOKABLE QFont of(qreal pixelSize, int weight = QFont::Normal, qreal letterSpacing = 0) const
    {
        return appFont(pixelSize * factor, weight, letterSpacing);
    }
    bool operator==(const ScaledFonts &) const = default;
};

// The theme that screens bind to: light or dark as the system prefers (or as
// forced), cross-faded whenever the system preference changes; high-contrast
// when the desktop asks for it or the user turns it on.
class ThemeProvider : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(parlo::ColorScheme scheme READ scheme NOTIFY changed)
    Q_PROPERTY(parlo::AppColors colors READ colors NOTIFY changed)
    Q_PROPERTY(parlo::ComponentStyles styles READ styles NOTIFY changed)
    Q_PROPERTY(parlo::MarkColors marks READ marks NOTIFY changed)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY changed)
    // The app's own switch; the desktop's preference turns high contrast on as well.
    Q_PROPERTY(bool highContrastChosen READ highContrastChosen WRITE setHighContrastChosen NOTIFY
                   highContrastChosenChanged)
    // The app's text size, 1 for the normal one.
    Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY changed)
    Q_PROPERTY(parlo::ScaledFonts fonts READ fonts NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor presenceOnline READ presenceOnline CONSTANT)
    Q_PROPERTY(QColor presenceOffline READ presenceOffline NOTIFY changed)

public:
    enum Mode { System, Light, Dark };
    Q_ENUM(Mode)

    static constexpr int fadeMs = 200;

    // No default for `systemDark`: the QML engine builds a default-constructible
    // singleton itself and never calls create(), which watches the system.
    explicit ThemeProvider(bool systemDark, QObject *parent = nullptr);
    static ThemeProvider *create(QQmlEngine *, QJSEngine *);

    Mode mode() const { return _mode; }
    // Forcing a theme switches at once; only the system preference fades.
    void setMode(Mode mode);

    bool dark() const { return _target.isDark; }
    const AppTheme &current() const { return _current; }
    ColorScheme scheme() const { return _current.scheme; }
    AppColors colors() const { return _current.colors; }
    ComponentStyles styles() const { return _current.styles; }
    MarkColors marks() const { return _current.marks; }
    bool highContrast() const { return _target.highContrast; }
    bool highContrastChosen() const { return _highContrastChosen; }
    void setHighContrastChosen(bool on);
    qreal textScale() const { return _textScale; }
    ScaledFonts fonts() const { return {_textScale}; }
    void setTextScale(qreal scale);
    QColor danger() const { return _current.marks.danger; }
    QColor presenceOnline() const { return fixed::presenceOnline; }
    QColor presenceOffline() const { return _current.marks.presenceOffline; }

public slots:
    void setSystemDark(bool dark);
    void setSystemHighContrast(bool high);

signals:
    void modeChanged();
    void highContrastChosenChanged();
    void changed();

private:
    void _apply(bool fade);
    void _step(const QVariant &progress);

    Mode _mode = System;
    bool _systemDark;
    bool _systemHighContrast = false;
    bool _highContrastChosen = false;
    qreal _textScale = 1;
    AppTheme _from;
    AppTheme _target;
    AppTheme _current;
    QVariantAnimation _fade;
};

} // namespace parlo
