#pragma once

#include <QString>

namespace parlo {

// Where the preferences and the key that protects their secrets live.
struct StorageLocation {
    QString folder;
    // Off in tests, so they never touch the user's keychain.
    bool systemKeychain = true;

    static StorageLocation userDefault();
};

} // namespace parlo
