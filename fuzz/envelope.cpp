// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/envelope.h"

#include <exception>

// The first line is the Content-Type, the rest the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = input.indexOf('\n');
    const QByteArray contentType = end < 0 ? QByteArray() : input.first(end);
    const QByteArray body = end < 0 ? input : input.sliced(end + 1);
    try {
        parlo::checkEnvelope(parlo::decodeBody(contentType, body));
    } catch (const std::exception &) {
        // A refusal or an unreadable body is an answer, not a fault.
    }
    return 0;
}
