// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What both LAN targets share: the receiving side's keys and the file saver's reading of
// an accepted header.

#include "models/record_reader.h"
#include "services/lan_key_proof.h"
#include "services/saved_file_names.h"

#include <cstdlib>

// A challenge in the input is answered with this fixed pair's proof.
inline const parlo::LanKeyProof &receiverKeyProof()
{
    static const parlo::LanKeyProof keyProof(
        7, parlo::KeyPairData{QByteArray(32, '\x11'), QByteArray(32, '\x22')});
    return keyProof;
}

inline void readHeader(const nlohmann::json &header)
{
    try {
        const parlo::RecordReader fields(header);
        fields.requiredText("senderPub");
        fields.requiredText("encryptedFileKey");
        fields.requiredInteger("senderId");
        const auto name = parlo::safeFileName(fields.requiredText("fileName"));
        if (name &&
            (name->isEmpty() || name->contains(QLatin1Char('/')) || name->contains(QLatin1Char('\\'))))
            std::abort(); // a saved name must stay inside its folder
    } catch (const parlo::RecordFormatError &) {
    }
}
