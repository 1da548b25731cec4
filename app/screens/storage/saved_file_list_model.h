// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/storage/saved_files.h"
#include "ui/formatters.h"
#include "ui/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace parlo {

struct SavedFileRow {
    SavedFile file;

    QString key() const { return file.path; }
    bool operator==(const SavedFileRow &) const = default;
};

// The files of one save folder as the storage screen lists them.
class SavedFileListModel : public KeyedListModel<SavedFileRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The storage screen's state owns the rows")

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,
        // "size · time", or "—" when the details could not be read.
        DetailRole,
    };
    Q_ENUM(Role)

    explicit SavedFileListModel(QObject *parent = nullptr, Clock clock = systemClock);

    void setFiles(const QList<SavedFile> &files);
    QStringList paths() const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Clock _clock;
};

} // namespace parlo
