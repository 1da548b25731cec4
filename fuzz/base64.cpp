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
    // Only the one standard form is accepted, so it must come back unchanged.
    if (parlo::encodeBase64(decoded) != text)
        std::abort();
    return 0;
}
