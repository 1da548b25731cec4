// SPDX-License-Identifier: GPL-3.0-or-later
#include "avatars.h"

#include "api_error.h"
#include "database.h"
#include "friends.h"
#include "secrets.h"
#include "upload_gate.h"

#include <QFile>
#include <QTemporaryFile>
#include <stdexcept>

namespace parlo {

namespace {

// The picture's content type, told by its first bytes; empty when unknown.
QByteArray imageType(QByteArrayView bytes)
{
    // The 8-byte PNG signature; each branch checks a fixed prefix, and the longest check, WebP,
    // needs 12 bytes.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "image/gif";
    // WebP is a RIFF container: "RIFF" at offset 0, a 4-byte size, then "WEBP" at offsets 8 to 11.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

} // namespace

Avatars::Avatars(Database &db, const Friends &friends, const QString &folder)
    : _db(db), _friends(friends), _folder(folder)
{
    // mkpath(".") creates the folder itself along with any missing parents and succeeds when it
    // already exists.
    if (!_folder.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot create the avatars folder");
}

void Avatars::addRoutes(Router &router, UploadGate &gate)
{
    gate.addRoute(
        QStringLiteral("/api/users/me/avatar"),
        {maxSize, [this](qint64 userId, QTemporaryFile &content) { return _store(userId, content); }});
    router.add(Router::Method::Get, QStringLiteral("/api/users/{id}/avatar"), Router::Access::Member,
               [this](const Call &c) { return _download(c); });
}

void Avatars::removeAvatarOf(qint64 userId)
{
    const auto name = _db.scalar(QStringLiteral("SELECT avatar FROM users WHERE id = ?"), {userId});
    // A user without an avatar has NULL here, and no file is removed; the columns are cleared
    // either way.
    if (name && !name->isNull())
        QFile::remove(_folder.filePath(name->toString()));
    _db.exec(QStringLiteral("UPDATE users SET avatar = NULL, avatar_type = NULL WHERE id = ?"), {userId});
}

Reply Avatars::_store(qint64 userId, QTemporaryFile &content)
{
    // The staging file was just written, so its position is not at the start where the type bytes
    // are.
    if (!content.seek(0))
        throw std::runtime_error("cannot read a staging file");
    // A file shorter than 12 bytes can still match the shorter signatures; one matching none is
    // refused.
    const QByteArray type = imageType(content.read(12));
    if (type.isEmpty())
        throw ApiError::refused(400, QStringLiteral("头像只支持 PNG、JPEG、GIF 或 WebP 图片"));

    // A fresh name per upload also tells clients that the picture changed.
    const QString name = QString::fromLatin1(secrets::randomBytes(16).toHex());
    // 16 random bytes give a 32-character hex name; if the rename fails, the earlier avatar is
    // left as it was.
    if (!content.rename(_folder.filePath(name)))
        throw std::runtime_error("cannot store an avatar");
    // Renamed, the file is ours to keep.
    content.setAutoRemove(false);
    // The old file is removed and its columns cleared before the new name is written, so the old
    // file does not linger.
    removeAvatarOf(userId);
    _db.exec(QStringLiteral("UPDATE users SET avatar = ?, avatar_type = ? WHERE id = ?"),
             {name, QString::fromLatin1(type), userId});
    return Reply::data({{"avatar", name.toStdString()}});
}

Reply Avatars::_download(const Call &call)
{
    const qint64 userId = call.id();
    // A stranger gets the same 404 as for a user that does not exist.
    if (userId != call.userId() && !_friends.areFriends(call.userId(), userId))
        throw ApiError::notFound();
    QSqlQuery q = _db.exec(QStringLiteral("SELECT avatar, avatar_type FROM users WHERE id = ?"), {userId});
    if (!q.next())
        throw ApiError::notFound();
    // No avatar is an empty body with status 200, not an error.
    if (q.value(0).isNull())
        return Reply::bytes({}, QByteArrayLiteral("application/octet-stream"));
    return Reply::file(_folder.filePath(q.value(0).toString()), q.value(1).toString().toLatin1());
}

} // namespace parlo
