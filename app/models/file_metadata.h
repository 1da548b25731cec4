#pragma once

#include <QString>

namespace parlo {

// The metadata text of a file message: compact JSON, keys in this order.
// A file stored on the server: where it is and the key to open it.
QString storedFileMetadata(qint64 fileId, const QString &encryptedFileKey, const QString &originalName,
                           qint64 size);
// A file sent straight over the local network: the server has no copy and no key.
QString lanFileMetadata(const QString &originalName, qint64 size);

} // namespace parlo
