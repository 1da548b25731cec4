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

// The six bits of one character; anything outside the alphabet (padding included) fails.
quint32 sextet(char16_t c)
{
    const unsigned char value = c < 128 ? decodeTable[c] : notInAlphabet;
    if (value == notInAlphabet)
        throw CryptoFormatError("text is not valid Base64");
    return value;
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
    for (qsizetype at = 0; at < whole; at += 4) {
        const quint32 group =
            sextet(in[at]) << 18 | sextet(in[at + 1]) << 12 | sextet(in[at + 2]) << 6 | sextet(in[at + 3]);
        *out++ = static_cast<unsigned char>(group >> 16);
        *out++ = static_cast<unsigned char>(group >> 8);
        *out++ = static_cast<unsigned char>(group);
    }
    if (padding == 0)
        return;
    // The last group: two or three characters, then the padding.
    const char16_t *last = in + whole;
    quint32 group = sextet(last[0]) << 18 | sextet(last[1]) << 12;
    *out++ = static_cast<unsigned char>(group >> 16);
    if (padding == 1) {
        group |= sextet(last[2]) << 6;
        *out = static_cast<unsigned char>(group >> 8);
    }
}

} // namespace parlo
