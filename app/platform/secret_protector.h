// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/storage_location.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace parlo {

class UserKey;

// Protects secrets with the operating system's per-user protection before
// they are stored. The stored form is a tagged Base64 text, so a protected
// value is told apart from a readable one. Failures raise StorageError.
class SecretProtector {
public:
    explicit SecretProtector(const StorageLocation &location);
    ~SecretProtector();
    SecretProtector(const SecretProtector &) = delete;
    SecretProtector &operator=(const SecretProtector &) = delete;

    static bool isProtected(const QString &stored);

    QCoro::Task<QString> protect(QString secret);
    QCoro::Task<QString> unprotect(QString stored);

private:
    QCoro::Task<QByteArray> _seal(QByteArray plain);
    QCoro::Task<QByteArray> _open(QByteArray sealed);

    std::unique_ptr<UserKey> _key; // not used where the system seals by itself
};

} // namespace parlo
