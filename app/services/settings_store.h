// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/storage_location.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace parlo {

// The local settings of this installation. An absent or empty value is
// nothing; storing nothing removes the key. A value of the wrong type is
// removed when read, so it reads as its default.
class SettingsStore {
public:
    explicit SettingsStore(StorageLocation location = StorageLocation::userDefault());

    QCoro::Task<std::optional<QString>> deviceId();
    QCoro::Task<std::optional<QString>> deviceName();
    QCoro::Task<std::optional<QString>> fileDir();
    QCoro::Task<std::optional<QString>> imageDir();

    QCoro::Task<> setDeviceId(std::optional<QString> value);
    QCoro::Task<> setDeviceName(std::optional<QString> value);
    QCoro::Task<> setFileDir(std::optional<QString> value);
    QCoro::Task<> setImageDir(std::optional<QString> value);

    // Desktop notifications of new messages: on unless turned off.
    QCoro::Task<bool> messageNotifications();
    QCoro::Task<> setMessageNotifications(bool on);

    // Display settings, read and written at once: the app's own high-contrast
    // switch (off unless turned on), the text scale in percent (100 unless set)
    // and the interface language chosen ("" unless set: the system's).
    bool highContrast() const;
    void setHighContrast(bool on);
    int textScale() const;
    void setTextScale(int percent);
    QString language() const;
    void setLanguage(const QString &choice);

    // 32 lower-case hexadecimal digits from 16 random bytes.
    static QString _generateDeviceId();
    // The platform's name, then " · " and the host name when it is a real one.
    static QString defaultDeviceName();
    static QString defaultDeviceName(const QString &hostName);

private:
    QCoro::Task<std::optional<QString>> _get(QString key);
    QCoro::Task<> _set(QString key, std::optional<QString> value);

    StorageLocation _location;
};

} // namespace parlo
