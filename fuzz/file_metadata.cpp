// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/file_metadata.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Any text is read; only a fully populated result not marked viaLan is checked below.
    const parlo::FileMetadata read = parlo::FileMetadata::read(text);
    // What a reader takes back in must read the same again.
    if (read.fileId && read.encryptedFileKey && read.originalName && read.size && !read.viaLan) {
        const auto again = parlo::FileMetadata::read(
            parlo::storedFileMetadata(*read.fileId, *read.encryptedFileKey, *read.originalName, *read.size));
        if (again.fileId != read.fileId || again.encryptedFileKey != read.encryptedFileKey ||
            again.originalName != read.originalName || again.size != read.size)
            std::abort();
    }
    return 0;
}
