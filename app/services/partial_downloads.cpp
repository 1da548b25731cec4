// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/partial_downloads.h"

#include "utils/errors.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

namespace parlo {

namespace {

// removeStale drops partial files whose last modification is older than this; each write to a file
// moves its time forward.
constexpr std::chrono::hours keptFor{24 * 7};
// Bytes held for the worker before the download waits for it.
constexpr qsizetype writingLimit = qsizetype(4) << 20;

} // namespace

QString PartialDownloads::pathOf(qint64 fileId) const
{
    // One file per id: 42 gives 42.part in the folder, so a later attempt at the same file finds
    // what was kept.
    return QDir(_folder).filePath(QStringLiteral("%1.part").arg(fileId));
}

void PartialDownloads::remove(qint64 fileId) const
{
    QFile::remove(pathOf(fileId));
}

void PartialDownloads::removeStale() const
{
    // The cutoff is now minus keptFor in seconds, in UTC like the comparison below.
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(keptFor).count());
    const QFileInfoList parts = QDir(_folder).entryInfoList({QStringLiteral("*.part")}, QDir::Files);
    for (const QFileInfo &part : parts) {
        if (part.lastModified().toUTC() < oldest)
            QFile::remove(part.filePath());
    }
}

void PartialDownloads::removeAll() const
{
    QDir(_folder).removeRecursively();
}

PartialFileSink::PartialFileSink(const QString &path)
{
    _disk.file.setFileName(path);
    // A failure to make the folder or open the file is recorded in _disk, not thrown, and raises
    // only in finish; _held then stays 0.
    if (!QDir().mkpath(QFileInfo(path).path()) ||
        !_disk.file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        _disk.fail(_disk.file.errorString());
    else
        _held = _disk.file.size();
    // When a job ends, the pieces that came meanwhile are launched at once, and drained is emitted
    // only if the new backlog is under writingLimit.
    connect(&_watcher, &QFutureWatcher<void>::finished, this, [this] {
        _launch();
        if (!full())
            emit drained();
    });
}

PartialFileSink::~PartialFileSink()
{
    // The worker uses _disk, a member, so it has to end before the members are destroyed.
    _job.waitForFinished();
}

void PartialFileSink::start(qint64 offset, qint64)
{
    // A range that leaves a gap, or none that can be read, cannot continue what is kept.
    if (offset < 0 || offset > _held) {
        _disk.fail(QCoreApplication::translate("PartialDownloads", "服务器返回的范围无效"));
        return;
    }
    // Cuts off anything past the offset: with 1000 bytes held, offset 0 starts over, offset 1000
    // appends, and 1500 was refused above as a gap.
    if (!_disk.file.resize(offset) || !_disk.file.seek(offset))
        _disk.fail(_disk.file.errorString());
}

void PartialFileSink::write(QByteArray bytes)
{
    // Counts only what waits for a job; _launch resets it when it hands the pieces over.
    _pendingSize += bytes.size();
    _pending.append(std::move(bytes));
    _launch();
}

bool PartialFileSink::full() const
{
    return _pendingSize >= writingLimit;
}

void PartialFileSink::_launch()
{
    // One job at a time, so the pieces reach the file in order; pieces arriving meanwhile are
    // launched by the watcher.
    if (_pending.isEmpty() || !_job.isFinished())
        return;
    _pendingSize = 0;
    _job = QtConcurrent::run([disk = &_disk, pieces = std::exchange(_pending, {})] {
        for (const QByteArray &piece : pieces) {
            // After the first failure the remaining pieces are skipped, so nothing is written past
            // a gap.
            if (!disk->failure.isEmpty())
                return;
            if (disk->file.write(piece) != piece.size())
                disk->fail(disk->file.errorString());
        }
    });
    _watcher.setFuture(_job);
}

QCoro::Task<> PartialFileSink::finish()
{
    // The pieces on the way, then those that came meanwhile.
    do {
        // Each pass awaits the running job and launches what came meanwhile; the loop ends when
        // nothing was left to launch.
        co_await _job;
        _launch();
    } while (!_job.isFinished());
    // Checked only once every job has ended, so the worker no longer touches _disk.
    if (!_disk.failure.isEmpty())
        throw ApiException(
            QCoreApplication::translate("PartialDownloads", "无法缓存下载的文件：%1").arg(_disk.failure));
    _disk.file.close();
}

void PartialFileSink::Disk::fail(const QString &reason)
{
    // Only the first reason is kept.
    if (failure.isEmpty())
        failure = reason;
}

} // namespace parlo
