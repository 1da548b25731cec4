// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/pickers/device_list_model.h"

#include <QCoreApplication>

namespace parlo {
namespace {

// Turns the server's device JSON into DeviceRecord values and shows them as a list model for the
// pickers. fromJson reads each key through textAt, so a key that is absent or holds a non-string
// becomes nullopt. title, platformLabel and toVariantMap derive their text from those optionals.
// DeviceListModel takes whole lists through setDevices, keyed by device id, and re-emits
// countChanged whenever rows are inserted or removed.
std::optional<QString> textAt(const nlohmann::json &record, const char *key)
{
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

DeviceRecord DeviceRecord::fromJson(const nlohmann::json &record)
{
    // A non-object, such as an array or a number, gives a record with every key missing.
    if (!record.is_object())
        return {};
    return {textAt(record, "deviceId"), textAt(record, "deviceName"), textAt(record, "platform")};
}

QString DeviceRecord::title() const
{
    return hasName() ? *deviceName : QCoreApplication::translate("DeviceListModel", "未命名设备");
}

QString DeviceRecord::platformLabel() const
{
    // The lookup is exact and case-sensitive: any value outside these five keys, such as "Linux"
    // or "IOS", gives an empty label.
    static const QHash<QString, QString> labels{{QStringLiteral("android"), QStringLiteral("Android")},
                                                {QStringLiteral("ios"), QStringLiteral("iPhone")},
                                                {QStringLiteral("windows"), QStringLiteral("Windows")},
                                                {QStringLiteral("macos"), QStringLiteral("Mac")},
                                                {QStringLiteral("linux"), QStringLiteral("Linux")}};
    return platform ? labels.value(*platform) : QString();
}

QVariantMap DeviceRecord::toVariantMap() const
{
    QVariantMap map;
    if (deviceId)
        map.insert(QStringLiteral("deviceId"), *deviceId);
    if (deviceName)
        map.insert(QStringLiteral("deviceName"), *deviceName);
    if (platform)
        map.insert(QStringLiteral("platform"), *platform);
    return map;
}

DeviceListModel::DeviceListModel(QObject *parent) : KeyedListModel(parent)
{
    // count is the row count, so its notifier follows the base model's row insert and remove
    // signals.
    connect(this, &QAbstractItemModel::rowsInserted, this, &DeviceListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &DeviceListModel::countChanged);
}

void DeviceListModel::setDevices(const QList<DeviceRecord> &devices)
{
    // A record without deviceId gets the empty string as its key.
    _replaceRows(devices, [](const DeviceRecord &d) { return d.deviceId.value_or(QString()); });
}

QVariantMap DeviceListModel::recordAt(int row) const
{
    // A negative or too-large row yields an empty map and never reaches at().
    return row >= 0 && row < _rows.size() ? _rows.at(row).toVariantMap() : QVariantMap();
}

QVariant DeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DeviceRecord &device = _rows.at(index.row());
    switch (role) {
    case DeviceIdRole:
        return device.deviceId.value_or(QString());
    case Qt::DisplayRole:
    case NameRole:
        return device.title();
    case PlatformLabelRole:
        return device.platformLabel();
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{DeviceIdRole, "deviceId"}, {NameRole, "name"}, {PlatformLabelRole, "platformLabel"}};
}

} // namespace parlo
