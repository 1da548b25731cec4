// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace parlo {

// Every failure of the cryptography layer; the messages are for logs and tests,
// the screens turn them into their own text.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not standard, padded Base64.
class CryptoFormatError : public CryptoError {
public:
    using CryptoError::CryptoError;
};

// A key of the wrong size, or a peer key that key agreement refuses.
class CryptoArgumentError : public CryptoError {
public:
    using CryptoError::CryptoError;
};

// A sealed box that does not open: wrong key, damaged bytes or too short.
class CryptoAuthenticationError : public CryptoError {
public:
    using CryptoError::CryptoError;
};

} // namespace parlo
