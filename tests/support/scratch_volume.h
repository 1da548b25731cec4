// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDirIterator>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace parlo::test {

// A small file system of its own (tmpfs), to be filled up or made read-only; unmounted
// when it goes. Mounting needs privileges that not every machine gives.
class ScratchVolume {
public:
    explicit ScratchVolume(const QString &options)
    {
        _mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", options, "tmpfs", _dir.path()}) == 0;
    }
    ~ScratchVolume()
    {
        if (_mounted)
            QProcess::execute("umount", {_dir.path()});
    }

    bool mounted() const { return _mounted; }
    QString path(const QString &name) const { return _dir.filePath(name); }
    // Every file in the volume, at any depth.
    QStringList files() const
    {
        QStringList all;
        QDirIterator it(_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        return all;
    }

private:
    QTemporaryDir _dir;
    bool _mounted = false;
};

} // namespace parlo::test
