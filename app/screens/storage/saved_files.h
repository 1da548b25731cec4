// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace parlo {

// One file lying directly in a save folder.
struct SavedFile {
    QString path;
    QString name;
    // None when the file's details could not be read.
    std::optional<qint64> size;
    QDateTime modified;

    bool operator==(const SavedFile &) const = default;
};

// Whether the name ends in a picture extension, in any letter case.
bool isImageName(const QString &path);

// The files directly in `folder` (sub-folders are not entered), newest first;
// pictures only when `imagesOnly`. A missing folder lists nothing and is not created.
QList<SavedFile> listSavedFiles(const QString &folder, bool imagesOnly);

} // namespace parlo
