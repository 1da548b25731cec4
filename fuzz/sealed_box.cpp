// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/crypto_errors.h"
#include "crypto/primitives.h"

#include <cstdlib>

// A sealed box from outside opened with a fixed key; and the input sealed
// and opened again, which must give it back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace parlo::crypto;
    const QByteArray key(keySize, '\x5a');
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        openAesGcm(input, key);
    } catch (const parlo::CryptoAuthenticationError &) {
    }
    const QByteArray box = sealAesGcm(input, key, QByteArray(nonceSize, '\x01'));
    if (box.size() != input.size() + sealOverhead || openAesGcm(box, key) != input)
        std::abort();
    return 0;
}
