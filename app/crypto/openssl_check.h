// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/crypto_errors.h"

#include <string>

namespace parlo::crypto {

// OpenSSL's calls answer 1 on success.
inline void check(int result, const char *operation)
{
    if (result != 1)
        throw CryptoError(std::string("OpenSSL failed to ") + operation);
}

} // namespace parlo::crypto
