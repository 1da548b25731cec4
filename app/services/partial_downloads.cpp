// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/partial_downloads.h"

#include "utils/errors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <chrono>

namespace parlo {

namespace {

constexpr std::chrono::hours keptFor{24 * 7};

} // namespace

QString PartialDownloads::pathOf(qint64 fileId) const
{
    return QDir(_folder).filePath(QStringLiteral("%1.part").arg(fileId));
}

void PartialDownloads::remove(qint64 fileId) const
{
    QFile::remove(pathOf(fileId));
}

void PartialDownloads::removeStale() const
{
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

PartialFileSink::PartialFileSink(const QString &path) : _file(path)
{
    if (!QDir().mkpath(QFileInfo(path).path()) || !_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        _fail(_file.errorString());
    else
        _held = _file.size();
}

void PartialFileSink::start(qint64 offset, qint64)
{
    // A range that leaves a gap, or none that can be read, cannot continue what is kept.
    if (offset < 0 || offset > _held) {
        _fail(QCoreApplication::translate("PartialDownloads", "服务器返回的范围无效"));
        return;
    }
    if (!_file.resize(offset) || !_file.seek(offset))
        _fail(_file.errorString());
}

void PartialFileSink::write(QByteArray bytes)
{
    if (_failure.isEmpty() && _file.write(bytes) != bytes.size())
        _fail(_file.errorString());
}

void PartialFileSink::finish()
{
    if (!_failure.isEmpty())
        throw ApiException(
            QCoreApplication::translate("PartialDownloads", "无法缓存下载的文件：%1").arg(_failure));
    _file.close();
}

void PartialFileSink::_fail(const QString &reason)
{
    if (_failure.isEmpty())
        _failure = reason;
}

} // namespace parlo
