#pragma once

#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace parlo {

// The desktop portal's colour-scheme setting (Linux desktops). It answers
// asynchronously and reports later changes; without a session bus it stays silent.
class PortalColorScheme : public QObject {
    Q_OBJECT

public:
    explicit PortalColorScheme(QObject *parent = nullptr);

    // 1 prefers dark, 2 prefers light, anything else states no preference.
    static std::optional<bool> darkFromValue(const QVariant &value);

signals:
    void preferenceChanged(std::optional<bool> dark);

private slots:
    void _onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

} // namespace parlo
