#include "models/file_metadata.h"

#include <nlohmann/json.hpp>

namespace parlo {

QString storedFileMetadata(qint64 fileId, const QString &encryptedFileKey, const QString &originalName,
                           qint64 size)
{
    nlohmann::ordered_json metadata;
    metadata["fileId"] = fileId;
    metadata["encryptedFileKey"] = encryptedFileKey.toStdString();
    metadata["originalName"] = originalName.toStdString();
    metadata["size"] = size;
    return QString::fromStdString(metadata.dump());
}

QString lanFileMetadata(const QString &originalName, qint64 size)
{
    nlohmann::ordered_json metadata;
    metadata["viaLan"] = true;
    metadata["originalName"] = originalName.toStdString();
    metadata["size"] = size;
    return QString::fromStdString(metadata.dump());
}

} // namespace parlo
