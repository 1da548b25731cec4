// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace parlo {

// The desktop portal's colour-scheme and contrast settings (Linux desktops): read
// once when made, so that the first frame already has the desktop's theme, then
// followed. Without a session bus or a portal they state nothing.
class PortalColorScheme : public QObject {
    Q_OBJECT

public:
    // The longest the first read may hold up the start: a portal answers in milliseconds.
    static constexpr int readTimeoutMs = 1000;

    explicit PortalColorScheme(QObject *parent = nullptr);

    // The preference as read when made; nothing when the portal did not answer.
    std::optional<bool> initial() const { return _initial; }
    // Whether the desktop asked for higher contrast when made.
    bool initialHighContrast() const { return _initialHighContrast; }

    // 1 prefers dark, 2 prefers light, anything else states no preference.
    static std::optional<bool> darkFromValue(const QVariant &value);
    // 1 asks for higher contrast; anything else does not.
    static bool highContrastFromValue(const QVariant &value);

signals:
    void preferenceChanged(std::optional<bool> dark);
    void highContrastChanged(bool high);

private slots:
    void _onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    std::optional<bool> _initial;
    bool _initialHighContrast = false;
};

} // namespace parlo
