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

    // Without a stated preference: a dark window colour means a dark desktop.
    static bool darkFromPalette(const QPalette &palette);

signals:
    void darkChanged(bool dark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _update();

    std::optional<bool> _stated;
    bool _dark = false;
};

} // namespace parlo
