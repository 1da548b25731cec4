#include "services/file_saving.h"

#include "models/file_metadata.h"
#include "platform/storage_error.h"
#include "services/saved_file_names.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

namespace parlo {

namespace {

QString writeInto(const QString &folder, const QString &name, const QByteArray &bytes)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".parlo-XXXXXX.part")));
    if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush())
        return {};
    temporary.close();
    // Another writer may take the free name between the check and the rename.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString target = uniquePath(QDir(folder).filePath(name));
        if (temporary.rename(target)) {
            temporary.setAutoRemove(false);
            return target;
        }
    }
    return {};
}

QFuture<QString> startWrite(QStringList folders, QString name, QByteArray bytes)
{
    return QtConcurrent::run(writeUniqueFile, std::move(folders), std::move(name), std::move(bytes));
}

} // namespace

QString writeUniqueFile(const QStringList &folders, const QString &name, const QByteArray &bytes)
{
    for (const QString &folder : folders) {
        QString written = writeInto(folder, name, bytes);
        if (!written.isEmpty())
            return written;
    }
    return {};
}

QCoro::Task<QString> writeUniqueFileAsync(QStringList folders, QString name, QByteArray bytes)
{
    co_return co_await startWrite(std::move(folders), std::move(name), std::move(bytes));
}

QStringList SaveFolders::forFile(bool isPicture) const
{
    const std::optional<QString> &chosen = isPicture ? imageDir : fileDir;
    return {chosen.value_or(QString()), downloadFolder, documentsFolder};
}

QCoro::Task<QString> saveMessageFile(FileService files, Message message, QString peerPublicKey,
                                     SaveFolders folders)
{
    const FileMetadata metadata = FileMetadata::read(message.metadata);
    if (metadata.viaLan)
        throw ApiException(QStringLiteral("该文件已自动保存到下载目录"));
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
    const QString written = co_await writeUniqueFileAsync(std::move(targets), *name, plain);
    if (written.isEmpty())
        throw StorageError(QStringLiteral("无法保存文件"));
    co_return written;
}

} // namespace parlo
