// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>
#include <stdexcept>

namespace parlo {

// Local data that could not be read, written or unsealed.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// One stored value of the wrong type; the other values are sound.
class DamagedValue : public StorageError {
public:
    explicit DamagedValue(const QString &key)
        : StorageError(QCoreApplication::translate("StorageError", "本地设置“%1”已损坏").arg(key))
    {
    }
};

// The key of the stored secrets is in the system keychain, which does not answer
// now (locked, busy or slow). The secrets are intact and open once it answers.
class KeychainUnavailable : public StorageError {
public:
    KeychainUnavailable()
        : StorageError(QCoreApplication::translate("StorageError", "系统钥匙串没有响应，请解锁后重试"))
    {
    }
};

} // namespace parlo
