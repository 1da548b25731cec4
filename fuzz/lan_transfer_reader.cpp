// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of one incoming LAN transfer, in pieces, as the receiver reads them without a
// socket: a challenge is answered as the receiver would, a header it accepts is read the
// way the file saver reads it.

#include "services/lan_transfer_reader.h"

#include "lan_checks.h"
#include "pieces.h"

namespace {
constexpr qint64 maxHeader = 1024;
constexpr qint64 maxBody = 4096;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    parlo::LanTransferReader reader(maxHeader, maxBody);
    bool accepted = true;
    inPieces(data, size, [&](QByteArrayView piece) {
        accepted = reader.read(piece);
        if (const auto challenge = reader.takeChallenge())
            receiverKeyProof().answer(*challenge, QHostAddress(QHostAddress::LocalHost), 4000);
        // Until the header, no more than a line; then no more than the body.
        if (accepted && reader.size() > (reader.hasHeader() ? maxBody : maxHeader))
            std::abort();
        return accepted;
    });
    if (accepted && reader.hasHeader()) {
        readHeader(reader.takeHeader());
        if (reader.takeBody().size() > maxBody)
            std::abort();
    }
    return 0;
}
