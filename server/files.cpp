// SPDX-License-Identifier: GPL-3.0-or-later
#include "files.h"

#include "api_error.h"
#include "database.h"
#include "records.h"
#include "upload_gate.h"

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace parlo {

namespace {

// The start of an open range, "bytes=N-", the one form a resumed download asks for; none
// for any other, which is answered with the whole file.
std::optional<qint64> rangeStart(const QByteArray &range)
{
    static const QByteArray prefix = QByteArrayLiteral("bytes=");
    if (!range.startsWith(prefix) || !range.endsWith('-'))
        return std::nullopt;
    const QByteArray digits = range.mid(prefix.size()).chopped(1);
    bool ok = false;
    const qint64 from = digits.toLongLong(&ok);
    const bool allDigits =
        std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; });
    if (!ok || !allDigits || digits.isEmpty())
        return std::nullopt;
    return from;
}

} // namespace

Files::Files(Database &db, const QString &folder) : _db(db), _folder(folder)
{
    if (!_folder.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot create the files folder");
    _removeOrphans();
}

void Files::addRoutes(Router &router, UploadGate &gate)
{
    gate.addRoute(QStringLiteral("/api/files"), {maxSize, [this](qint64 userId, QTemporaryFile &content) {
                                                     return _store(userId, content);
                                                 }});
    router.add(Router::Method::Get, QStringLiteral("/api/files/{id}"), Router::Access::Member,
               [this](const Call &c) { return _download(c); });
}

bool Files::mayRead(qint64 userId, qint64 fileId) const
{
    return _db
        .scalar(QStringLiteral("SELECT 1 FROM files f WHERE f.id = ? AND (f.uploader_id = ? OR EXISTS ("
                               "SELECT 1 FROM messages m WHERE m.file_id = f.id AND (m.sender_id = ? OR "
                               "m.receiver_id = ?)))"),
                {fileId, userId, userId, userId})
        .has_value();
}

void Files::removeFilesOf(qint64 userId)
{
    QSqlQuery q = _db.exec(QStringLiteral("SELECT id FROM files WHERE uploader_id = ?"), {userId});
    while (q.next())
        QFile::remove(_pathOf(q.value(0).toLongLong()));
    _db.exec(QStringLiteral("DELETE FROM files WHERE uploader_id = ?"), {userId});
}

Reply Files::_store(qint64 userId, QTemporaryFile &content)
{
    const qint64 size = content.size();
    // The row is committed before the file moves into place: a stop in
    // between leaves a row without a file, never a file whose name the next
    // upload is given.
    const qint64 fileId =
        _db.insert(QStringLiteral("INSERT INTO files (uploader_id, size, created_at) VALUES (?, ?, ?)"),
                   {userId, size, records::now()});
    std::error_code error;
    std::filesystem::rename(content.fileName().toStdString(), _pathOf(fileId).toStdString(), error);
    if (error) {
        _db.exec(QStringLiteral("DELETE FROM files WHERE id = ?"), {fileId});
        throw std::runtime_error("cannot store an uploaded file");
    }
    // Moved, the file is ours to keep.
    content.setAutoRemove(false);
    return Reply::data({{"fileId", fileId}, {"size", size}});
}

Reply Files::_download(const Call &call)
{
    const qint64 fileId = call.id();
    // A file the caller may not read is answered as if it did not exist.
    if (!mayRead(call.userId(), fileId))
        throw ApiError::notFound();
    const QByteArray type = QByteArrayLiteral("application/octet-stream");
    if (const std::optional<qint64> from = rangeStart(call.header(QByteArrayLiteral("range"))))
        return Reply::fileFrom(_pathOf(fileId), type, *from);
    return Reply::file(_pathOf(fileId), type);
}

void Files::_removeOrphans()
{
    // A file without a row was never acknowledged: servers before this one
    // could stop between moving it into place and committing its row.
    for (const QString &name : _folder.entryList({QStringLiteral("*.bin")}, QDir::Files)) {
        bool isId = false;
        const qint64 fileId = QStringView(name).chopped(4).toLongLong(&isId);
        if (isId && !_db.scalar(QStringLiteral("SELECT 1 FROM files WHERE id = ?"), {fileId}))
            _folder.remove(name);
    }
}

QString Files::_pathOf(qint64 fileId) const
{
    return _folder.filePath(QString::number(fileId) + QStringLiteral(".bin"));
}

} // namespace parlo
