// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_head.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const auto head = parlo::parseRequestHead(input);
    // A well-formed head must lie within what arrived.
    if (head && !head->method.isEmpty() && (head->size < 4 || head->size > input.size()))
        std::abort();
    return 0;
}
