#pragma once

#include "platform/storage_location.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <optional>

namespace parlo {

// The random per-user key under which secrets are sealed where the system has
// no per-user protection of its own: kept in the system keychain when it
// answers, otherwise in an owner-only file. Made on first use.
class UserKey {
public:
    explicit UserKey(StorageLocation location);

    QCoro::Task<QByteArray> get();

private:
    QString filePath() const;
    enum class Keychain { Unavailable, Empty, Holds };

    QCoro::Task<Keychain> _readKeychain();
    QCoro::Task<bool> _writeKeychain(QByteArray key);
    std::optional<QByteArray> _readFile() const;
    void _writeFile(const QByteArray &key) const;

    StorageLocation _location;
    QByteArray _key;
};

} // namespace parlo
