// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pending_file.h"

#include "platform/storage_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace parlo {

namespace {

// Translated where used: a translator installed later still applies.
QString noSpace()
{
    return QCoreApplication::translate("PendingFile", "磁盘空间不足");
}

QString noPermission()
{
    return QCoreApplication::translate("PendingFile", "没有写入权限");
}

QString notAFolder()
{
    return QCoreApplication::translate("PendingFile", "不是文件夹");
}

// Errs toward "running": on Windows a process that denies access still exists. Elsewhere, kill
// with signal 0 only probes, and EPERM means the process exists under another user.
bool processRunning(qint64 pid)
{
#ifdef Q_OS_WIN
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A live process reports STILL_ACTIVE as its exit code.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

// Why `folder` cannot be made or written into.
QString folderProblem(const QString &folder)
{
    QFileInfo info(folder);
    // Climbs to the nearest existing ancestor. For "/home/u/Downloads/a/b" with only
    // "/home/u/Downloads" present, that folder is judged. The root checks end the climb.
    while (!info.exists() && !info.isRoot() && info.absolutePath() != info.absoluteFilePath())
        info = QFileInfo(info.absolutePath());
    if (info.exists() && !info.isDir())
        return notAFolder();
    if (!info.isWritable())
        return noPermission();
    // The nearest folder exists and looks writable, yet the operation failed for a reason these
    // checks cannot name.
    return QCoreApplication::translate("PendingFile", "无法写入");
}

QString writeProblem(const QString &folder, const QFile &file, qint64 bytes)
{
    // The file's own error does not always say (an unnamed file's write error reads "Unknown error").
    const QStorageInfo volume(folder);
    // Too little space is also assumed when the volume reports fewer free bytes than this write
    // needed.
    if (file.error() == QFileDevice::ResourceError || (volume.isValid() && volume.bytesAvailable() < bytes))
        return noSpace();
    return file.errorString();
}

#ifdef Q_OS_LINUX
QString errnoProblem(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return noSpace();
    case EACCES:
    case EPERM:
    case EROFS:
        return noPermission();
    case ENOTDIR:
        return notAFolder();
    default:
        // strerror's text is in the locale's encoding, hence fromLocal8Bit.
        return QString::fromLocal8Bit(strerror(error));
    }
}

// An unnamed file in `folder`, or -1 with errno set; EOPNOTSUPP, EISDIR or EINVAL when
// the file system cannot make one.
int openUnnamed(const QString &folder)
{
    // O_TMPFILE makes a file with no name in the folder. It disappears when its descriptor closes
    // unless linkat gives it one. Mode 0666 is reduced by the umask.
    return ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

bool unnamedUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}
#endif

// ".parlo-PID-RANDOM.part"; earlier versions wrote ".parlo-RANDOM.part" without the writer.
// Read back when the file moves to another folder; written straight through, in large pieces.
constexpr QIODevice::OpenMode openMode = QIODevice::ReadWrite | QIODevice::Unbuffered;

const QRegularExpression partName(QStringLiteral("^\\.parlo-(?:(\\d+)-)?[0-9a-f]{16}\\.part$"));

} // namespace

PendingFile::PendingFile(const QString &folder) : _folder(folder)
{
    if (!QDir().mkpath(folder))
        _fail(folderProblem(folder));
    removeStaleParts(folder);
#ifdef Q_OS_LINUX
    const int fd = openUnnamed(folder);
    // Only a file system that cannot make unnamed files falls back to part files; any other error
    // raises here.
    if (fd < 0 && !unnamedUnsupported(errno))
        _fail(errnoProblem(errno));
    if (fd >= 0) {
        // With AutoCloseHandle, QFile closes the descriptor when it closes. When the open fails,
        // the descriptor is closed here before raising.
        if (!_file.open(fd, openMode, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            _fail(_file.errorString());
        }
        // _partPath stays empty, which tells publish and the destructor that the file is unnamed.
        return;
    }
#endif
    // Each name holds this process's id, so a later removeStaleParts can tell whether the writer
    // still runs, plus 16 random hex digits. NewOnly refuses an existing name, so a clash tries a
    // new one, up to 8 times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        _partPath = QDir(folder).filePath(
            QStringLiteral(".parlo-%1-%2.part")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        _file.setFileName(_partPath);
        if (_file.open(openMode | QIODevice::NewOnly))
            return;
    }
    // Cleared so the destructor never removes a file of that name made by someone else.
    _partPath.clear();
    _fail(folderProblem(folder));
}

PendingFile::~PendingFile()
{
    _file.close();
    // Only an unpublished part file needs removing; an unnamed file vanishes with the close above,
    // and a published one keeps its name.
    if (!_published && !_partPath.isEmpty())
        QFile::remove(_partPath);
}

void PendingFile::_fail(const QString &reason) const
{
    // Always throws, so code after a call to it runs only when it was not reached.
    throw StorageError(QCoreApplication::translate("PendingFile", "无法保存到“%1”：%2")
                           .arg(QDir::toNativeSeparators(_folder), reason));
}

void PendingFile::write(const QByteArray &bytes)
{
    // A short write or a failed flush raises, with the reason writeProblem finds.
    if (_file.write(bytes) != bytes.size() || !_file.flush())
        _fail(writeProblem(_folder, _file, bytes.size()));
}

void PendingFile::copyInto(PendingFile &other, qint64 size)
{
    // Copies in 1 MiB pieces (1 << 20 = 1,048,576 bytes). A size of 2.5 MiB reads 1 MiB, 1 MiB,
    // then 0.5 MiB.
    constexpr qint64 piece = qint64(1) << 20;
    // Reading starts at the beginning; afterwards the position is left just after the copied
    // bytes.
    if (!_file.seek(0))
        _fail(_file.errorString());
    for (qint64 done = 0; done < size;) {
        const QByteArray bytes = _file.read(std::min(piece, size - done));
        // An empty read before `size` bytes means an error or a file shorter than `size`; both
        // raise.
        if (bytes.isEmpty())
            _fail(_file.errorString());
        other.write(bytes);
        done += bytes.size();
    }
}

bool PendingFile::publish(const QString &path)
{
#ifdef Q_OS_LINUX
    if (_partPath.isEmpty()) {
        // The /proc link to the open descriptor, followed by linkat with AT_SYMLINK_FOLLOW, gives
        // the unnamed file a name. linkat never replaces an existing path, so EEXIST yields false.
        const QByteArray handle = "/proc/self/fd/" + QByteArray::number(_file.handle());
        if (::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, QFile::encodeName(path).constData(),
                     AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                return false;
            _fail(errnoProblem(errno));
        }
        // From here the destructor's close leaves the linked name in place.
        _published = true;
        return true;
    }
#endif
    // QFile::rename does not overwrite an existing file, so a taken name gives false; any other
    // failure raises.
    if (!_file.rename(path)) {
        if (QFile::exists(path))
            return false;
        _fail(_file.errorString());
    }
    _published = true;
    return true;
}

void PendingFile::removeStaleParts(const QString &folder)
{
    const QDir dir(folder);
    // The wildcard can match names not made here, so each name is checked against the exact
    // pattern before anything is removed.
    const QStringList parts = dir.entryList({QStringLiteral(".parlo-*.part")}, QDir::Files | QDir::Hidden);
    for (const QString &name : parts) {
        const QRegularExpressionMatch match = partName.match(name);
        if (!match.hasMatch())
            continue;
        const QString writer = match.captured(1);
        // A name without a process id is removed at once; one with an id only when that process is
        // no longer running.
        if (writer.isEmpty() || !processRunning(writer.toLongLong()))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace parlo
