#pragma once

#include "theme.h"

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace parlo {

// The theme that screens bind to: light or dark as the system prefers (or as
// forced), cross-faded whenever the system preference changes.
class ThemeProvider : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(parlo::ColorScheme scheme READ scheme NOTIFY changed)
    Q_PROPERTY(parlo::AppColors colors READ colors NOTIFY changed)
    Q_PROPERTY(parlo::ComponentStyles styles READ styles NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor presenceOnline READ presenceOnline CONSTANT)
    Q_PROPERTY(QColor presenceOffline READ presenceOffline CONSTANT)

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
    QColor danger() const { return fixed::danger; }
    QColor presenceOnline() const { return fixed::presenceOnline; }
    QColor presenceOffline() const { return fixed::presenceOffline; }

    // A text font of the theme's family chain, for sizes the component styles do not name.
    Q_INVOKABLE QFont font(qreal pixelSize, int weight = QFont::Normal, qreal letterSpacing = 0) const;

public slots:
    void setSystemDark(bool dark);

signals:
    void modeChanged();
    void changed();

private:
    void _apply(bool fade);
    void _step(const QVariant &progress);

    Mode _mode = System;
    bool _systemDark;
    AppTheme _from;
    AppTheme _target;
    AppTheme _current;
    QVariantAnimation _fade;
};

} // namespace parlo
