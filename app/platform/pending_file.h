// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace parlo {

// A new file in a folder that gets its name only once it is whole, so that a program
// killed while writing it leaves nothing behind: an unnamed file where the file system
// allows (O_TMPFILE on Linux), else a hidden part file, which the next pending file in
// that folder removes once the program that wrote it is gone. The file gets the
// permissions of the user's umask, like any file the user makes.
//
// Failures raise StorageError with the reason as the user reads it ("磁盘空间不足",
// "没有写入权限", "不是文件夹", …).
class PendingFile {
public:
    // Creates `folder` with its parents when missing.
    explicit PendingFile(const QString &folder);
    ~PendingFile(); // removes what was not published
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    void write(const QByteArray &bytes);
    // Copies the first `size` bytes written into `other`: for a file that goes on in
    // another folder when its own takes no more.
    void copyInto(PendingFile &other, qint64 size);
    // Gives the whole file the name `path` in the folder; false when something already
    // has that name (nothing is ever replaced).
    bool publish(const QString &path);

    // Removes the part files of programs that are gone from `folder`.
    static void removeStaleParts(const QString &folder);

private:
    void _fail(const QString &reason) const;

    QString _folder;
    QFile _file;
    QString _partPath; // empty for an unnamed file
    bool _published = false;
};

} // namespace parlo
