// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/file_saving.h"

#include "models/file_metadata.h"
#include "platform/pending_file.h"
#include "platform/storage_error.h"
#include "services/saved_file_names.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace parlo {

namespace {

QString writeInto(const QString &folder, const QString &name, const QByteArray &bytes)
{
    PendingFile file(folder);
    file.write(bytes);
    // Another writer may take the free name between the check and the publishing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString target = uniquePath(QDir(folder).filePath(name));
        if (file.publish(target))
            return target;
    }
    throw StorageError(QStringLiteral("无法保存文件"));
}

// What a write on a worker thread gives back: only QExceptions cross a QFuture.
struct Written {
    QString path;
    QString failure; // empty when written
};

Written tryWrite(const QStringList &folders, const QString &name, const QByteArray &bytes)
{
    try {
        return {writeUniqueFile(folders, name, bytes), {}};
    } catch (const ApiException &e) {
        return {{}, e.message()};
    }
}

QFuture<Written> startWrite(QStringList folders, QString name, QByteArray bytes)
{
    return QtConcurrent::run(tryWrite, std::move(folders), std::move(name), std::move(bytes));
}

} // namespace

QString writeUniqueFile(const QStringList &folders, const QString &name, const QByteArray &bytes)
{
    QString failure = QStringLiteral("无法保存文件");
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        try {
            return writeInto(folder, name, bytes);
        } catch (const StorageError &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    // Names the folder and the reason, so it is shown as it is, however long the path.
    throw ApiException(failure);
}

QCoro::Task<QString> writeUniqueFileAsync(QStringList folders, QString name, QByteArray bytes)
{
    const Written written = co_await startWrite(std::move(folders), std::move(name), std::move(bytes));
    if (!written.failure.isEmpty())
        throw ApiException(written.failure);
    co_return written.path;
}

QStringList SaveFolders::forFile(bool isPicture) const
{
    const std::optional<QString> &chosen = isPicture ? imageDir : fileDir;
    return {chosen.value_or(QString()), downloadFolder, documentsFolder};
}

QString lanFileNotice(const Message &message, const SaveFolders &folders)
{
    const FileMetadata metadata = FileMetadata::read(message.metadata);
    const std::optional<QString> name = safeFileName(metadata.originalName.value_or(message.content));
    // Where the receiving side put it on arrival.
    for (const QString &folder : {folders.fileDir.value_or(QString()), folders.downloadFolder}) {
        if (name && !folder.isEmpty() && QFileInfo(QDir(folder).filePath(*name)).isFile())
            return QStringLiteral("该文件已自动保存到下载目录");
    }
    return QStringLiteral("本机没有这个文件：它经局域网直接发送，只保存在收到它的电脑上");
}

QCoro::Task<QString> saveMessageFile(FileService files, Message message, QString peerPublicKey,
                                     SaveFolders folders)
{
    const FileMetadata metadata = FileMetadata::read(message.metadata);
    if (metadata.viaLan)
        throw ApiException(lanFileNotice(message, folders));
    if (!metadata.fileId || !metadata.encryptedFileKey)
        throw ApiException(QStringLiteral("该消息没有可下载的文件副本"));

    const QByteArray plain =
        co_await files.downloadDecryptedFile(*metadata.encryptedFileKey, *metadata.fileId, peerPublicKey);
    // The name comes from the sender: it never leaves the chosen folder.
    const std::optional<QString> name = safeFileName(metadata.originalName.value_or(message.content));
    if (!name)
        throw StorageError(QStringLiteral("文件名无效"));
    const bool isPicture = message.type == QLatin1String("image");
    QStringList targets = folders.forFile(isPicture);
    co_return co_await writeUniqueFileAsync(std::move(targets), *name, plain);
}

} // namespace parlo
