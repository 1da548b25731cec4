// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/file_content.h"

#include "utils/errors.h"
#include "utils/large_buffer.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace parlo {

namespace {

class MemoryReader final : public ContentReader {
public:
    explicit MemoryReader(QByteArray bytes) : _bytes(std::move(bytes)) {}

    // This returns a pointer into the held bytes and advances the offset; `scratch` is not used.
    const char *read(char *, qsizetype length) override
    {
        const char *at = _bytes.constData() + _offset;
        _offset += length;
        return at;
    }

private:
    QByteArray _bytes;
    qsizetype _offset = 0;
};

// The file is opened on first read: that runs where the reading happens.
class DiskReader final : public ContentReader {
public:
    DiskReader(QString path, qint64 size) : _file(std::move(path)), _left(size) {}

    // The file is opened lazily here, on whichever thread makes the first read.
    const char *read(char *scratch, qsizetype length) override
    {
        if (!_file.isOpen() && !_file.open(QIODevice::ReadOnly))
            throw ApiException(unreadableFileText());
        // This loops because one read may return fewer bytes than asked; a result of 0 or -1 means
        // the file ended early or failed.
        for (qsizetype done = 0; done < length;) {
            const qint64 got = _file.read(scratch + done, length - done);
            if (got <= 0)
                throw ApiException(unreadableFileText());
            done += got;
        }
        // `_left` counts down the announced size: for a size of 10, reads of 4 and then 6 reach 0,
        // and only then is the end of the file checked.
        _left -= length;
        // Grown since it was chosen: what was announced would not be all of it.
        if (_left == 0 && !_file.atEnd())
            throw ApiException(unreadableFileText());
        return scratch;
    }

private:
    QFile _file;
    qint64 _left;
};

// None when the file cannot be read whole.
std::optional<QByteArray> readWhole(std::shared_ptr<ContentReader> reader, qint64 size)
{
    // One buffer of the full size is allocated, and the content is read in a single call.
    QByteArray bytes = largeBuffer(size);
    try {
        reader->read(bytes.data(), size);
    } catch (const ApiException &) {
        // Only ApiException becomes an empty result; other exceptions propagate.
        return std::nullopt;
    }
    return bytes;
}

} // namespace

QString unreadableFileText()
{
    return QCoreApplication::translate("FileContent", "无法读取文件");
}

// The size is taken from the bytes themselves.
FileContent::FileContent(QByteArray bytes) : _bytes(std::move(bytes)), _size(_bytes.size()) {}

FileContent::FileContent(QString path, qint64 size) : _path(std::move(path)), _size(size) {}

FileContent FileContent::onDisk(QString path, qint64 size)
{
    return FileContent(std::move(path), size);
}

QCoro::Task<QByteArray> FileContent::readAll() const
{
    if (inMemory())
        co_return _bytes;
    std::shared_ptr<ContentReader> reader = this->reader();
    // The reader is made on the calling thread but used on the worker thread, so a disk file is
    // opened there.
    std::optional<QByteArray> bytes = co_await QtConcurrent::run(readWhole, std::move(reader), _size);
    if (!bytes)
        throw ApiException(unreadableFileText());
    co_return std::move(*bytes);
}

std::unique_ptr<ContentReader> FileContent::reader() const
{
    if (inMemory())
        return std::make_unique<MemoryReader>(_bytes);
    // Each call makes a reader with its own QFile and position, so readers do not share progress.
    return std::make_unique<DiskReader>(*_path, _size);
}

} // namespace parlo
