// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace parlo {

// The metadata of a file message as a reader takes it: a key that is missing or
// of another type counts as absent, and text that is no JSON object reads as empty.
struct FileMetadata {
    std::optional<qint64> fileId;
    std::optional<QString> encryptedFileKey;
    std::optional<QString> originalName;
    std::optional<qint64> size;
    bool viaLan = false;

    static FileMetadata read(const std::optional<QString> &text);
};

// The metadata text of a file message: compact JSON, keys in this order.
// A file stored on the server: where it is and the key to open it.
QString storedFileMetadata(qint64 fileId, const QString &encryptedFileKey, const QString &originalName,
                           qint64 size);
// A file sent straight over the local network: the server has no copy and no key.
QString lanFileMetadata(const QString &originalName, qint64 size);

} // namespace parlo
