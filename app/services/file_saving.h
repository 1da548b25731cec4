// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/message.h"
#include "services/file_service.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlo {

class PendingFile;

// Gives a whole pending file of `folder` a free name after `name` there, so that no file
// is ever replaced; the path. Raises StorageError when it cannot. Blocks: run it off the UI thread.
QString publishUnique(PendingFile &file, const QString &folder, const QString &name);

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

// Downloads the file of a file or picture message and opens it as it arrives into the
// first save folder that takes it, under a free name; the path written. Raises ApiException with the text for
// the user when the message came over the local network (lanFileNotice) or has no stored copy, and the
// download's or the decryption's failure, or a StorageError when no folder takes it.
QCoro::Task<QString> saveMessageFile(FileService files, Message message, QString peerPublicKey,
                                     SaveFolders folders);

} // namespace parlo
