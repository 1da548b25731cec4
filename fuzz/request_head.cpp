#include "request_head.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const auto head = parlo::parseRequestHead(input);
    if (head && (head->size < 4 || head->size > input.size()))
        std::abort(); // the head must lie within what arrived
    return 0;
}
