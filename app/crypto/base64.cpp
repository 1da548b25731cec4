// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/base64.h"

#include "crypto/crypto_errors.h"

#include <openssl/evp.h>

namespace parlo {
namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

qsizetype paddingOf(const QByteArray &ascii)
{
    qsizetype padding = 0;
    while (padding < ascii.size() && ascii[ascii.size() - 1 - padding] == '=')
        ++padding;
    return padding;
}

} // namespace

QString encodeBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// OpenSSL's decoder, at a third of the cost of Qt's: a history opens a Base64 text per
// message. It skips blanks at either end and reads "=" anywhere as zero bits, so the
// ends and the padding are checked here; any other stray character fails inside.
QByteArray decodeBase64(const QString &text)
{
    const QByteArray ascii = text.toLatin1();
    const qsizetype size = ascii.size();
    if (size % 4 != 0)
        throw CryptoFormatError("Base64 text has a length that is not a multiple of 4");
    if (size == 0)
        return {};
    const qsizetype padding = paddingOf(ascii);
    const qsizetype firstPad = ascii.indexOf('=');
    if (padding > 2 || firstPad != (padding == 0 ? -1 : size - padding) || !inAlphabet(ascii[0]) ||
        !inAlphabet(ascii[size - 1 - padding]))
        throw CryptoFormatError("text is not valid Base64");
    QByteArray bytes(size / 4 * 3, Qt::Uninitialized);
    if (EVP_DecodeBlock(reinterpret_cast<unsigned char *>(bytes.data()),
                        reinterpret_cast<const unsigned char *>(ascii.constData()), int(size)) < 0)
        throw CryptoFormatError("text is not valid Base64");
    bytes.truncate(bytes.size() - padding);
    return bytes;
}

} // namespace parlo
