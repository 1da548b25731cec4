#include "services/file_saving.h"

#include "models/file_metadata.h"
#include "platform/storage_error.h"
#include "services/saved_file_names.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace parlo {

namespace {

// Made the way any program makes a file, so that the saved copy gets the
// permissions of the user's umask (a QTemporaryFile is owner-only).
std::unique_ptr<QFile> createPartFile(const QDir &folder)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = QStringLiteral(".parlo-%1.part")
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        auto file = std::make_unique<QFile>(folder.filePath(name));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
    }
    return nullptr;
}

QString writeInto(const QString &folder, const QString &name, const QByteArray &bytes)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QDir dir(folder);
    const std::unique_ptr<QFile> part = createPartFile(dir);
    if (!part)
        return {};
    const bool written = part->write(bytes) == bytes.size() && part->flush();
    part->close();
    // Another writer may take the free name between the check and the rename.
    for (int attempt = 0; written && attempt < 3; ++attempt) {
        const QString target = uniquePath(dir.filePath(name));
        if (part->rename(target))
            return target;
    }
    part->remove();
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
