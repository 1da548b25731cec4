// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/message.h"
#include "network/cancel_token.h"
#include "services/file_content.h"
#include "services/file_service.h"
#include "services/lan_service.h"
#include "services/messaging_service.h"

#include <QPointer>
#include <functional>
#include <optional>

namespace parlo {

// The largest file one message carries.
inline constexpr qint64 maxFileBytes = 200LL * 1024 * 1024;

// The notice for a file above the limit.
QString fileTooLargeText();

// Pictures (by their name) travel as "image" messages, every other file as "file".
bool isImageFileName(const QString &name);

// Who gets a file: a friend, or another device of the own account.
struct FileRecipient {
    qint64 userId = 0;
    QString publicKey;               // Base64
    std::optional<QString> deviceId; // the other own device; none for a friend
};

// Sends one file and posts its message: straight to the receiver's computer when the
// LAN service has confirmed a peer for the receiver, that peer proves it holds the
// receiver's key and says it saved the file; otherwise through the server.
// What it needs from the session is taken when it is made, so a sign-out meanwhile
// cannot pull it away.
class FileSender {
public:
    using Progress = std::function<void(double fraction)>;

    FileSender(const MessagingService &messaging, const FileService &files, const LanService *lan,
               const SessionData &session, std::optional<QString> ownDeviceId);

    // The stored message. A file above the limit is refused before anything is sent; a file
    // on disk that cannot be read to its end fails with unreadableFileText(). A failed
    // direct transfer goes through the server: only the server's failures are reported.
    QCoro::Task<Message> send(FileContent content, QString name, FileRecipient to, Progress onProgress = {},
                              QPointer<CancelToken> cancelToken = {}) const;

private:
    // Runs on a copy of the sender, which holds nothing that a sign-out destroys.
    static QCoro::Task<Message> _send(FileSender sender, std::optional<LanPeer> lanPeer, FileContent content,
                                      QString name, FileRecipient to, Progress onProgress,
                                      QPointer<CancelToken> cancelToken);
    QCoro::Task<Message> _post(QString name, QString metadata, const FileRecipient &to) const;

    MessagingService _messaging;
    FileService _files;
    QPointer<const LanService> _lan;
    qint64 _ownUserId;
    QString _ownPublicKey;
    std::optional<QString> _ownDeviceId;
};

} // namespace parlo
