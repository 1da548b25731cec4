// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/storage/saved_file_list_model.h"

namespace parlo {

// The clock is kept so the detail role's times are measured against `_clock()`, which a caller can
// replace.
SavedFileListModel::SavedFileListModel(QObject *parent, Clock clock)
    : KeyedListModel(parent), _clock(std::move(clock))
{
}

void SavedFileListModel::setFiles(const QList<SavedFile> &files)
{
    // Each SavedFile becomes one row keyed by its path; `applyRows` receives the whole new list at
    // once.
    QList<SavedFileRow> fresh;
    for (const SavedFile &file : files)
        fresh.append({file});
    applyRows(fresh);
}

QStringList SavedFileListModel::paths() const
{
    QStringList paths;
    for (const SavedFileRow &row : rows())
        paths << row.file.path;
    return paths;
}

QVariant SavedFileListModel::data(const QModelIndex &index, int role) const
{
    const SavedFileRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case PathRole:
        return row->file.path;
    // The display role and the name role both give the file name.
    case Qt::DisplayRole:
    case NameRole:
        return row->file.name;
    case DetailRole:
        // Without a size only the dash shows, with no time either; otherwise the formatted size, a
        // middle dot, and the modified time measured against `_clock()`.
        if (!row->file.size)
            return QStringLiteral("—");
        return formatBytes(*row->file.size) + QStringLiteral(" · ") +
               formatListTime(row->file.modified, _clock());
    default:
        return {};
    }
}

QHash<int, QByteArray> SavedFileListModel::roleNames() const
{
    return {{PathRole, "path"}, {NameRole, "name"}, {DetailRole, "detail"}};
}

} // namespace parlo
