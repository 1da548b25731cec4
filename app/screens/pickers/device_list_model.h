// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/keyed_list_model.h"

#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// One of the account's other devices as the server lists it; each key may be missing.
struct DeviceRecord {
    std::optional<QString> deviceId;
    std::optional<QString> deviceName;
    std::optional<QString> platform;

    // A key that holds no text counts as missing.
    static DeviceRecord fromJson(const nlohmann::json &record);
    // The name, or "未命名设备".
    QString title() const;
    // By exact value: "ios" is "iPhone", "IOS" is nothing.
    QString platformLabel() const;
    // The keys present, for the one who asked for a device.
    QVariantMap toVariantMap() const;
    bool hasName() const { return deviceName && !deviceName->trimmed().isEmpty(); }
    bool operator==(const DeviceRecord &) const = default;
};

// The devices of the last device request, in the order the server gave them.
class DeviceListModel : public KeyedListModel<DeviceRecord> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A picker's state owns its device list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { DeviceIdRole = Qt::UserRole + 1, NameRole, PlatformLabelRole };

    explicit DeviceListModel(QObject *parent = nullptr);

    int count() const { return int(_rows.size()); }
    const DeviceRecord &at(int row) const { return _rows.at(row); }
    void setDevices(const QList<DeviceRecord> &devices);
    // The record of a row as a map of its present keys; empty for a row that is not there.
    Q_INVOKABLE QVariantMap recordAt(int row) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
};

} // namespace parlo
