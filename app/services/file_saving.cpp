// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/file_saving.h"

#include "models/file_metadata.h"
#include "platform/pending_file.h"
#include "platform/storage_error.h"
#include "services/saved_file_names.h"
#include "utils/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace parlo {

QString publishUnique(PendingFile &file, const QString &folder, const QString &name)
{
    // Another writer may take the free name between the check and the publishing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The free path is recomputed on each attempt, in case another writer has taken the
        // previous one.
        const QString target = uniquePath(QDir(folder).filePath(name));
        if (file.publish(target))
            return target;
    }
    // This is reached after three failed publish attempts.
    throw StorageError(QCoreApplication::translate("FileSaving", "无法保存文件"));
}

QStringList SaveFolders::forFile(bool isPicture) const
{
    const std::optional<QString> &chosen = isPicture ? imageDir : fileDir;
    // The order is: the chosen folder (empty when unset), the download folder, then the documents
    // folder; empty entries are kept in the list.
    return {chosen.value_or(QString()), downloadFolder, documentsFolder};
}

QString lanFileNotice(const Message &message, const SaveFolders &folders)
{
    // The name is made safe the same way `saveMessageFile` does it, so both look for the same
    // file.
    const FileMetadata metadata = FileMetadata::read(message.metadata);
    const std::optional<QString> name = safeFileName(metadata.originalName.value_or(message.content));
    // Where the receiving side put it on arrival.
    for (const QString &folder : {folders.fileDir.value_or(QString()), folders.downloadFolder}) {
        // Only a regular file of that name is looked for; its content is not compared.
        if (name && !folder.isEmpty() && QFileInfo(QDir(folder).filePath(*name)).isFile())
            return QCoreApplication::translate("FileSaving", "该文件已自动保存到下载目录");
    }
    return QCoreApplication::translate("FileSaving",
                                       "本机没有这个文件：它经局域网直接发送，只保存在收到它的电脑上");
}

QCoro::Task<QString> saveMessageFile(FileService files, Message message, QString peerPublicKey,
                                     SaveFolders folders)
{
    const FileMetadata metadata = FileMetadata::read(message.metadata);
    // A file that came over the local network fails before any download, with the notice as the
    // message.
    if (metadata.viaLan)
        throw ApiException(lanFileNotice(message, folders));
    if (!metadata.fileId || !metadata.encryptedFileKey)
        throw ApiException(QCoreApplication::translate("FileSaving", "该消息没有可下载的文件副本"));

    // The name comes from the sender: it never leaves the chosen folder.
    const std::optional<QString> name = safeFileName(metadata.originalName.value_or(message.content));
    if (!name)
        throw StorageError(QCoreApplication::translate("FileSaving", "文件名无效"));
    // Only the message type "image" selects the picture folder.
    const bool isPicture = message.type == QLatin1String("image");
    // The whole folder list is passed on; the download picks the first folder that takes the file.
    co_return co_await files.downloadDecryptedFileInto(*metadata.encryptedFileKey, *metadata.fileId,
                                                       peerPublicKey, folders.forFile(isPicture), *name);
}

} // namespace parlo
