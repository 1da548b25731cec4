// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/conversation.h"
#include "models/friend.h"
#include "models/message.h"
#include "models/record_reader.h"

// A server reply's data as each list reader takes it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // With exceptions off, invalid JSON comes back marked discarded, and such input ends the run
    // quietly.
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    // Each reader gets the same document in its own try, so one refusal does not skip the others;
    // only RecordFormatError counts as a refusal.
    try {
        parlo::readRecords<parlo::Friend>(json);
    } catch (const parlo::RecordFormatError &) {
    }
    try {
        parlo::readRecords<parlo::Conversation>(json);
    } catch (const parlo::RecordFormatError &) {
    }
    try {
        parlo::readRecords<parlo::Message>(json);
    } catch (const parlo::RecordFormatError &) {
    }
    return 0;
}
