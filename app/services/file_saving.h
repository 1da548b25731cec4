// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/message.h"
#include "services/file_service.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlo {

// Writes `bytes` under a free name into the first of `folders` that takes them (created
// when missing; empty entries are skipped): whole to a file that is named only at the
// end, so there is never a partial file, not even after a kill, and no file is ever
// replaced. The path written; when no folder takes them, raises ApiException naming the
// last folder tried and why. Blocks: run it off the UI thread.
QString writeUniqueFile(const QStringList &folders, const QString &name, const QByteArray &bytes);
// The same on a worker thread.
QCoro::Task<QString> writeUniqueFileAsync(QStringList folders, QString name, QByteArray bytes);

// Where the user's saved files and pictures go: the chosen folder when one is set,
// else the system's download folder (empty when there is none), else the documents folder.
struct SaveFolders {
    std::optional<QString> fileDir;
    std::optional<QString> imageDir;
    QString downloadFolder;
    QString documentsFolder;

    QStringList forFile(bool isPicture) const;
};

// What saving a file that came over the local network says: that it was saved on arrival
// when a file of its name lies where the receiving side saves (the file folder, the
// download folder), else that this computer does not have it.
QString lanFileNotice(const Message &message, const SaveFolders &folders);

// Downloads, opens and saves the file of a file or picture message under a free name;
// the path written. Raises ApiException with the text for the user when the message
// came over the local network (lanFileNotice) or has no stored copy, and the
// download's or the decryption's failure, or a StorageError when no folder takes it.
QCoro::Task<QString> saveMessageFile(FileService files, Message message, QString peerPublicKey,
                                     SaveFolders folders);

} // namespace parlo
