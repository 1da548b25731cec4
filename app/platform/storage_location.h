// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

namespace parlo {

class Keychain;

// Where the preferences and the key that protects their secrets live.
struct StorageLocation {
    QString folder;
    // Off in tests, so they never touch the user's keychain.
    bool systemKeychain = true;
    // The keychain asked when `systemKeychain` is on; none means the system's.
    std::shared_ptr<Keychain> keychain = nullptr;
    // What may be thrown away; none means a folder "cache" inside `folder`.
    QString cacheFolder = QString();

    static StorageLocation userDefault();
    // A profile: a self-contained installation in `folder`, the key of its secrets beside it.
    static StorageLocation profile(const QString &folder);
};

} // namespace parlo
