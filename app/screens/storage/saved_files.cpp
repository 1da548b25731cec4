// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/storage/saved_files.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace parlo {

bool isImageName(const QString &path)
{
    static const char *const extensions[] = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp"};
    // Only the end of the text is checked: "photo.PNG" counts, "photo.png.txt" does not.
    return std::any_of(std::begin(extensions), std::end(extensions), [&](const char *extension) {
        return path.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
    });
}

QList<SavedFile> listSavedFiles(const QString &folder, bool imagesOnly)
{
    const QDir dir(folder);
    // An empty string is turned away here, because a QDir built from it would refer to the current
    // directory.
    if (folder.isEmpty() || !dir.exists())
        return {};
    QList<SavedFile> files;
    // Hidden and system files are listed too; with `QDir::Files` alone, sub-folders never appear.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (imagesOnly && !isImageName(info.fileName()))
            continue;
        SavedFile file{QDir::toNativeSeparators(info.absoluteFilePath()), info.fileName(), std::nullopt, {}};
        // A file gone between listing and reading keeps no size and an invalid time, which
        // DetailRole shows as a dash.
        if (info.exists()) {
            file.size = info.size();
            file.modified = info.lastModified();
        }
        files.append(file);
    }
    // A stable sort keeps the directory order among files with equal times.
    std::stable_sort(files.begin(), files.end(),
                     [](const SavedFile &a, const SavedFile &b) { return a.modified > b.modified; });
    return files;
}

} // namespace parlo
