// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace parlo {

// The text shown when a file to send cannot be read to its end.
QString unreadableFileText();

// Reads one content front to back, a piece at a time, on one thread at a time.
class ContentReader {
public:
    virtual ~ContentReader() = default;

    // The next `length` bytes: where they already are, or read into `scratch`.
    // Raises ApiException when the file cannot be read or its length changed.
    virtual const char *read(char *scratch, qsizetype length) = 0;
};

// The bytes of a file to send: at hand, or a file on disk read a piece at a time while it
// is sealed, so that a large file is never held whole in memory.
class FileContent {
public:
    // Bytes at hand are content as they are.
    FileContent(QByteArray bytes); // NOLINT(google-explicit-constructor)
    // A file whose length was `size` when it was chosen.
    static FileContent onDisk(QString path, qint64 size);

    qint64 size() const { return _size; }
    bool inMemory() const { return !_path; }
    // The bytes of content that is in memory; empty for a file on disk.
    const QByteArray &bytes() const { return _bytes; }
    // Everything, read on a worker thread when it is on disk.
    QCoro::Task<QByteArray> readAll() const;
    std::unique_ptr<ContentReader> reader() const;

private:
    FileContent(QString path, qint64 size);

    QByteArray _bytes;
    std::optional<QString> _path;
    qint64 _size = 0;
};

} // namespace parlo
