// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/base64.h"

#include "crypto/crypto_errors.h"

#include <array>

namespace parlo {
namespace {

constexpr unsigned char notInAlphabet = 0xff;

constexpr std::array<unsigned char, 128> makeDecodeTable()
{
    std::array<unsigned char, 128> table{};
    table.fill(notInAlphabet);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char value = 0; value < 64; ++value)
        table[static_cast<unsigned char>(alphabet[value])] = value;
    return table;
}

constexpr std::array<unsigned char, 128> decodeTable = makeDecodeTable();

// The six bits of one character; notInAlphabet for anything else, padding included.
quint32 sextet(char16_t c)
{
    return c < 128 ? decodeTable[c] : notInAlphabet;
}

} // namespace

QString encodeBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray decodeBase64(QStringView text)
{
    QByteArray bytes;
    decodeBase64Into(text, bytes);
    return bytes;
}

// Straight from the UTF-16 text: a Latin-1 copy first cost as much as the decoding.
void decodeBase64Into(QStringView text, QByteArray &bytes)
{
    const qsizetype size = text.size();
    if (size % 4 != 0)
        throw CryptoFormatError("Base64 text has a length that is not a multiple of 4");
    bytes.resize(0);
    if (size == 0)
        return;
    const char16_t *in = text.utf16();
    const qsizetype padding = in[size - 1] != u'=' ? 0 : in[size - 2] != u'=' ? 1 : 2;
    bytes.resize(size / 4 * 3 - padding);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    const qsizetype whole = padding == 0 ? size : size - 4;
    // Any character outside the alphabet sets the high bit, checked once at the end.
    quint32 stray = 0;
    for (qsizetype at = 0; at < whole; at += 4) {
        const quint32 a = sextet(in[at]), b = sextet(in[at + 1]), c = sextet(in[at + 2]),
                      d = sextet(in[at + 3]);
        stray |= a | b | c | d;
        const quint32 group = a << 18 | b << 12 | c << 6 | d;
        *out++ = static_cast<unsigned char>(group >> 16);
        *out++ = static_cast<unsigned char>(group >> 8);
        *out++ = static_cast<unsigned char>(group);
    }
    if (padding > 0) {
        // The last group: two or three characters, then the padding.
        const char16_t *last = in + whole;
        const quint32 a = sextet(last[0]), b = sextet(last[1]), c = padding == 1 ? sextet(last[2]) : 0;
        stray |= a | b | c;
        const quint32 group = a << 18 | b << 12 | c << 6;
        *out++ = static_cast<unsigned char>(group >> 16);
        if (padding == 1)
            *out = static_cast<unsigned char>(group >> 8);
    }
    if (stray > 0x3f)
        throw CryptoFormatError("text is not valid Base64");
}

} // namespace parlo
