// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <optional>

class QPalette;

namespace parlo {

// The operating system's light/dark preference, kept current while the program runs.
class SystemTheme : public QObject {
    Q_OBJECT

public:
    explicit SystemTheme(QObject *parent = nullptr);

    bool dark() const { return _dark; }
    // The desktop asks for higher contrast (where it says so).
    bool highContrast() const { return _highContrast; }

    // Without a stated preference: a dark window colour means a dark desktop.
    static bool darkFromPalette(const QPalette &palette);

signals:
    void darkChanged(bool dark);
    void highContrastChanged(bool high);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _update();

    std::optional<bool> _stated;
    bool _dark = false;
    bool _highContrast = false;
};

} // namespace parlo
