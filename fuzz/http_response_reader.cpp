// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/http_response_reader.h"

#include "pieces.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The reader is capped at 64 KiB of body, the bound checked below.
    parlo::HttpResponseReader reader(64 * 1024);
    using State = parlo::HttpResponseReader::State;
    inPieces(data, size, [&](QByteArrayView piece) { return reader.feed(piece) == State::Reading; });
    // Input that ends mid-response is closed so that the reader reaches a final state before the
    // check.
    if (reader.state() == State::Reading)
        reader.close();
    if (reader.state() == State::Done && reader.body().size() > 64 * 1024)
        std::abort(); // a body past the reader's cap must be refused
    return 0;
}
