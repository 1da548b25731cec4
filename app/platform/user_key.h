// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/storage_location.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <optional>

namespace parlo {

// The random per-user key under which secrets are sealed where the system has
// no per-user protection of its own: kept in the system keychain when it
// answers, otherwise in an owner-only file. Made on first use, and only then:
// while a keychain that may hold it is silent, get() raises KeychainUnavailable.
// A key file that cannot be used (unreadable, of the wrong size, a folder) is
// replaced by a new key: the secrets sealed under it are lost either way, and
// the user signs in again instead of being locked out.
class UserKey {
public:
    explicit UserKey(StorageLocation location);

    QCoro::Task<QByteArray> get();

private:
    QString _path(const QString &name) const;
    // None when there is no usable key in the file.
    std::optional<QByteArray> _readFile() const;
    void _writeFile(const QByteArray &key) const;
    // False when the mark cannot be written; the key then goes to the file.
    bool _markKeychain() const;

    StorageLocation _location;
    QByteArray _key;
};

} // namespace parlo
