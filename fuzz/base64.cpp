// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/base64.h"

#include "crypto/crypto_errors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray decoded;
    try {
        decoded = parlo::decodeBase64(text);
    } catch (const parlo::CryptoFormatError &) {
        return 0;
    }
    // Accepted text is padded and free of blanks: the standard encoding of its
    // bytes is as long, and reads back to the same bytes. (Unused low bits of
    // the last character are not checked, so "YQz=" reads as "YQ==" does.)
    const QString standard = parlo::encodeBase64(decoded);
    if (standard.size() != text.size() || parlo::decodeBase64(standard) != decoded)
        std::abort();
    return 0;
}
