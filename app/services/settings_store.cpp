// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/settings_store.h"

#include "platform/host.h"
#include "platform/preferences_store.h"
#include "platform/storage_error.h"

#include <QCoreApplication>
#include <openssl/rand.h>

namespace parlo {

namespace {

// A value of the wrong type is reset to its default, which is its absence: one damaged
// setting must not block the others, nor the session stored beside them.
template <typename T>
std::optional<T> readSetting(const StorageLocation &location, const QString &key,
                             std::optional<T> (PreferencesStore::*read)(const QString &) const)
{
    PreferencesStore preferences(location.folder);
    try {
        return (preferences.*read)(key);
    } catch (const DamagedValue &) {
        preferences.remove(key);
        return std::nullopt;
    }
}

} // namespace

SettingsStore::SettingsStore(StorageLocation location) : _location(std::move(location)) {}

QCoro::Task<std::optional<QString>> SettingsStore::deviceId()
{
    return _get(QStringLiteral("device_id"));
}

QCoro::Task<std::optional<QString>> SettingsStore::deviceName()
{
    return _get(QStringLiteral("device_name"));
}

QCoro::Task<std::optional<QString>> SettingsStore::fileDir()
{
    return _get(QStringLiteral("file_dir"));
}

QCoro::Task<std::optional<QString>> SettingsStore::imageDir()
{
    return _get(QStringLiteral("image_dir"));
}

QCoro::Task<> SettingsStore::setDeviceId(std::optional<QString> value)
{
    return _set(QStringLiteral("device_id"), std::move(value));
}

QCoro::Task<> SettingsStore::setDeviceName(std::optional<QString> value)
{
    return _set(QStringLiteral("device_name"), std::move(value));
}

QCoro::Task<> SettingsStore::setFileDir(std::optional<QString> value)
{
    return _set(QStringLiteral("file_dir"), std::move(value));
}

QCoro::Task<> SettingsStore::setImageDir(std::optional<QString> value)
{
    return _set(QStringLiteral("image_dir"), std::move(value));
}

QCoro::Task<bool> SettingsStore::messageNotifications()
{
    co_return readSetting(_location, QStringLiteral("message_notifications"), &PreferencesStore::integer)
            .value_or(1) != 0;
}

QCoro::Task<> SettingsStore::setMessageNotifications(bool on)
{
    PreferencesStore(_location.folder).set(QStringLiteral("message_notifications"), qint64(on ? 1 : 0));
    co_return;
}

bool SettingsStore::highContrast() const
{
    return readSetting(_location, QStringLiteral("high_contrast"), &PreferencesStore::integer).value_or(0) !=
           0;
}

void SettingsStore::setHighContrast(bool on)
{
    PreferencesStore(_location.folder).set(QStringLiteral("high_contrast"), qint64(on ? 1 : 0));
}

int SettingsStore::textScale() const
{
    return int(
        readSetting(_location, QStringLiteral("text_scale"), &PreferencesStore::integer).value_or(100));
}

void SettingsStore::setTextScale(int percent)
{
    PreferencesStore(_location.folder).set(QStringLiteral("text_scale"), qint64(percent));
}

QString SettingsStore::language() const
{
    return readSetting(_location, QStringLiteral("language"), &PreferencesStore::string).value_or(QString());
}

void SettingsStore::setLanguage(const QString &choice)
{
    PreferencesStore preferences(_location.folder);
    if (choice.isEmpty())
        preferences.remove(QStringLiteral("language"));
    else
        preferences.set(QStringLiteral("language"), choice);
}

QCoro::Task<std::optional<QString>> SettingsStore::_get(QString key)
{
    auto value = readSetting(_location, key, &PreferencesStore::string);
    co_return value && !value->isEmpty() ? value : std::nullopt;
}

QCoro::Task<> SettingsStore::_set(QString key, std::optional<QString> value)
{
    PreferencesStore preferences(_location.folder);
    if (value && !value->isEmpty())
        preferences.set(key, *value);
    else
        preferences.remove(key);
    co_return;
}

QString SettingsStore::_generateDeviceId()
{
    QByteArray bytes(16, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1)
        throw StorageError(QCoreApplication::translate("SettingsStore", "无法生成随机数"));
    return QString::fromLatin1(bytes.toHex());
}

QString SettingsStore::defaultDeviceName()
{
    return defaultDeviceName(platform::hostName());
}

QString SettingsStore::defaultDeviceName(const QString &hostName)
{
    if (hostName.isEmpty() || hostName.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return platform::platformLabel();
    return platform::platformLabel() + QStringLiteral(" · ") + hostName;
}

} // namespace parlo
