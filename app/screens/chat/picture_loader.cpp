// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/picture_loader.h"

#include "models/file_metadata.h"
#include "services/file_sending.h"
#include "services/saved_file_names.h"
#include "state/app_state.h"
#include "utils/errors.h"
#include "utils/language_change.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace parlo {

namespace {

// The bytes move into a pool task. A width of 0 or less decodes at full size, because
// decodePicture scales only for a positive width.
QFuture<QImage> startDecode(QByteArray bytes, int width)
{
    return QtConcurrent::run(decodePicture, std::move(bytes), width);
}

// A file that cannot be opened yields an empty array, which load treats like a failed fetch: an
// error label instead of a picture.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The read runs on the thread pool so a large file does not block the UI thread; the future is
// awaited through QCoro.
QFuture<QByteArray> startRead(QString path)
{
    return QtConcurrent::run(readWhole, std::move(path));
}

} // namespace

QImage decodePicture(const QByteArray &bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Turns a photo by its stored orientation so it is drawn upright.
    reader.setAutoTransform(true);
    // Only the header is read for the size. An unknown size asks for no scaling.
    const QSize size = reader.size();
    // Keeps the aspect ratio: a 1320x990 picture at width 660 decodes as 660x495. The height is at
    // least 1, so a very flat picture still has a size.
    if (size.isValid() && width > 0 && size.width() > width)
        reader.setScaledSize(QSize(width, qMax(1, qRound(double(size.height()) * width / size.width()))));
    QImage image = reader.read();
    // Scenes draw pictures of 8 bits a channel; a deeper one (a 16-bit PNG) came out blank.
    if (image.depth() > 32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

PictureLoader::PictureLoader(ChatContext &context, QObject *parent) : QObject(parent), _ctx(context)
{
    // A language change bumps the revision, so tiles read their labels again in the new language.
    onLanguageChange(this, [this] { _changed(); });
}

// Every change to the maps ends here; tiles bound to revision query tile() and picture() again.
void PictureLoader::_changed()
{
    ++_revision;
    emit revisionChanged();
}

// Linear search over the open chat's rows. An id no longer listed gives nullopt, which makes load
// do nothing.
std::optional<Message> PictureLoader::_message(qint64 messageId) const
{
    for (const Message &m : _ctx.messages.messages())
        if (m.id == messageId)
            return m;
    return std::nullopt;
}

QVariantMap PictureLoader::tile(double id) const
{
    // QML passes the id as a double; it is truncated to qint64.
    const qint64 messageId = qint64(id);
    QVariantMap shown;
    // The states are checked in order: a decoded tile wins, then undecodable, then fetched or in
    // flight, and otherwise a stored error or the tap-to-load prompt.
    const QImage image = _tiles.value(messageId);
    shown.insert(QStringLiteral("drawn"), !image.isNull());
    if (!image.isNull()) {
        // Aspect is height over width: a 660x495 tile gives 0.75.
        shown.insert(QStringLiteral("aspect"), double(image.height()) / image.width());
    } else if (_undecodable.contains(messageId)) {
        shown.insert(QStringLiteral("label"), QCoreApplication::translate("PictureLoader", "图片格式不支持"));
    } else if (_images.contains(messageId) || _loading.contains(messageId)) {
        shown.insert(QStringLiteral("loading"), true); // fetched, or decoding
    } else {
        // A stored error replaces the prompt until load clears it on the next attempt.
        shown.insert(QStringLiteral("label"),
                     _errors.value(messageId, QCoreApplication::translate("PictureLoader", "点击加载图片")));
    }
    return shown;
}

// Walks the rows one awaited load at a time. It skips non-pictures, recalled messages, pictures
// already fetched and ones that already failed.
QCoro::Task<> PictureLoader::prefetch()
{
    const QPointer<PictureLoader> self(this);
    // The row count at the start. If it changes, the pass stops rather than keep walking an
    // outdated copy.
    const qsizetype count = _ctx.messages.messages().size();
    // A copy: the rows may change under the pass while it waits.
    const QList<Message> messages = _ctx.messages.messages();
    for (const Message &m : messages) {
        if (m.type != QLatin1String("image") || m.isRecalled() || _images.contains(m.id) ||
            _errors.contains(m.id))
            continue;
        // A picture whose metadata declares more than 30 MiB waits for the user. An unknown size
        // counts as 0 and is fetched.
        if (FileMetadata::read(m.metadata).size.value_or(0) > prefetchLimit)
            continue;
        co_await load(m.id);
        // Stops when the loader is destroyed, the chat is closed, or rows were added or removed. A
        // later pass skips what is already held.
        if (_gone(self) || _ctx.messages.messages().size() != count)
            co_return;
    }
}

QCoro::Task<> PictureLoader::load(qint64 messageId)
{
    const std::optional<Message> message = _message(messageId);
    // A second call for the same id returns at once, whether a fetch is still running or the bytes
    // are already held.
    if (!message || _images.contains(messageId) || _loading.contains(messageId))
        co_return;
    // The message is marked loading and its old error cleared before the await, so tile() shows
    // the spinner at once.
    _loading.insert(messageId);
    _errors.remove(messageId);
    _changed();
    const QPointer<PictureLoader> self(this);
    try {
        QByteArray bytes = co_await _fetch(*message);
        // The loader or the chat may be gone after the await, and then no member is touched.
        if (_gone(self))
            co_return;
        // Empty bytes mean neither the server nor the local folders gave the file.
        if (bytes.isEmpty())
            _errors.insert(messageId, QCoreApplication::translate("PictureLoader", "无法加载预览"));
        else
            _store(messageId, std::move(bytes));
    } catch (const std::exception &e) {
        if (_gone(self))
            co_return;
        // The exception's text becomes the tile's label.
        _errors.insert(messageId, friendlyError(e));
    }
    // Reached after success, an empty result or a caught error, so every finished attempt drops
    // its loading mark.
    _loading.remove(messageId);
    _changed();
}

// The message is taken by value so it outlives the suspension. A server file with a key is
// downloaded and decrypted with the peer's public key. Otherwise a picture sent over the local
// network is read from where it was saved. Anything else gives empty bytes.
QCoro::Task<QByteArray> PictureLoader::_fetch(Message message)
{
    const FileMetadata metadata = FileMetadata::read(message.metadata);
    const FileService *files = _ctx.app ? _ctx.app->files() : nullptr;
    if (metadata.fileId && metadata.encryptedFileKey && files) {
        co_return co_await files->downloadDecryptedFile(*metadata.encryptedFileKey, *metadata.fileId,
                                                        _ctx.peer.publicKey);
    }
    if (metadata.viaLan) {
        // Looked up by the original file name, falling back to the message content.
        const QString path = findInDownloads(metadata.originalName.value_or(message.content));
        if (!path.isEmpty())
            co_return co_await startRead(path);
    }
    co_return QByteArray();
}

QCoro::Task<> PictureLoader::openPicture(qint64 messageId)
{
    const QPointer<PictureLoader> self(this);
    if (!_images.contains(messageId)) {
        co_await load(messageId);
        // Only a picture whose bytes end up held is opened; a failed load leaves its reason on the
        // tile.
        if (_gone(self) || !_images.contains(messageId))
            co_return;
    }
    // Off the UI thread: a large picture takes a while.
    QImage picture = co_await startDecode(_images.value(messageId), 0);
    // Gone meanwhile (burned), or no picture at all: the tile tells why.
    if (_gone(self) || !_images.contains(messageId) || picture.isNull())
        co_return;
    // The viewer gets the full-size decode, not the 660-wide tile.
    emit viewerRequested(double(messageId), picture);
}

void PictureLoader::cacheLocalImage(qint64 messageId, const QByteArray &bytes, const QString &name)
{
    // Non-picture names and bytes over the prefetch limit are skipped; those are fetched like any
    // other message.
    if (!isImageFileName(name) || bytes.size() > prefetchLimit)
        return;
    // A copy of its own: the sent bytes may be a view of a buffer that goes away.
    _store(messageId, QByteArray(bytes.constData(), bytes.size()));
    // _store has already started the decode. This bump shows the loading state in the meantime.
    _changed();
}

void PictureLoader::_store(qint64 messageId, QByteArray bytes)
{
    // New bytes drop the old tile and the undecodable mark, so tile() reports loading until the
    // new decode ends.
    _images.insert(messageId, bytes);
    _tiles.remove(messageId);
    _undecodable.remove(messageId);
    // The task is not awaited: the decode runs on its own and reports through _changed.
    _decode(messageId, std::move(bytes));
}

QCoro::Task<> PictureLoader::_decode(qint64 messageId, QByteArray bytes)
{
    const QPointer<PictureLoader> self(this);
    QImage image = co_await startDecode(std::move(bytes), tileDecodeWidth);
    // The result is dropped if the loader, the chat or the held bytes went away during the decode.
    if (_gone(self) || !_images.contains(messageId))
        co_return;
    // A null image marks the picture undecodable, so the tile shows the unsupported-format label
    // instead of loading forever.
    if (image.isNull())
        _undecodable.insert(messageId);
    else
        _tiles.insert(messageId, std::move(image));
    _changed();
}

QString PictureLoader::findInDownloads(const QString &name) const
{
    // The name comes from the sender: it never leaves the folder it is looked for in.
    const std::optional<QString> safe = safeFileName(name);
    // A name that safeFileName rejects finds nothing.
    if (!safe)
        return {};
    // The chosen file folder, when set, is tried before the download folder; the first existing
    // regular file wins.
    QStringList folders{_folders.download};
    // The receiving side saves into the chosen file folder when there is one.
    if (_ctx.app && _ctx.app->fileDir())
        folders.prepend(*_ctx.app->fileDir());
    for (const QString &folder : std::as_const(folders)) {
        // An unset folder is skipped, so the name is never resolved against the working directory.
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(*safe);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace parlo
