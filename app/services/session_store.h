// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/key_pair_data.h"
#include "platform/storage_location.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace parlo {

struct SessionData {
    QString token;
    qint64 userId = 0;
    QString username;
    KeyPairData keyPair;
};

// The signed-in session across restarts. The token and the private key are
// stored protected; everything else is read fresh from the preferences on
// every call.
class SessionStore {
public:
    explicit SessionStore(StorageLocation location = StorageLocation::userDefault());

    // Never fails: a damaged session is cleared and reported as none; one whose
    // key is in a keychain that does not answer now is kept and reported as none.
    QCoro::Task<std::optional<SessionData>> load();
    QCoro::Task<> save(SessionData session);
    QCoro::Task<> clear();

private:
    QCoro::Task<std::optional<SessionData>> _read();

    StorageLocation _location;
};

} // namespace parlo
