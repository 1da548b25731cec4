// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/chat_context.h"
#include "services/file_sending.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace parlo {

class ChatHistory;
class KeyChangeGuard;
class PictureLoader;

// The files an open chat sends: chosen in the file dialog or dropped onto the view,
// each shown as a pending row with its progress until it ends or is cancelled.
class ChatUploads : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of a chat view: ChatViewState")

public:
    // The shortest time between two redraws of an upload's progress.
    static constexpr std::chrono::milliseconds progressStep{50};

    ChatUploads(ChatContext &context, ChatHistory &history, PictureLoader &pictures, KeyChangeGuard &keyGuard,
                QObject *parent = nullptr);

    // The file chosen in the dialog; these two ask first when the peer's key changed.
    Q_INVOKABLE void sendChosen(const QUrl &file);
    Q_INVOKABLE void sendDropped(const QList<QUrl> &items);
    Q_INVOKABLE void cancel(double pendingId);

    QCoro::Task<> sendChosenFile(QString path);
    // One after the other, each finished before the next starts.
    QCoro::Task<> sendDroppedFiles(QStringList paths);
    // One upload with its pending row.
    QCoro::Task<> startUpload(FileContent content, QString name);
    // Sends one file and posts its message; whether it was sent. Without a recipient it
    // goes to this chat's peer and the chat reloads; a failure shows as a toast, a
    // cancel shows nothing.
    QCoro::Task<bool> sendFileBytes(FileContent content, QString name, std::optional<FileRecipient> to = {},
                                    FileSender::Progress onProgress = {},
                                    QPointer<CancelToken> cancelToken = {});

signals:
    void toast(const QString &message);

private:
    static bool _gone(const QPointer<ChatUploads> &self) { return !self || !self->_ctx.open; }

    ChatContext &_ctx;
    ChatHistory &_history;
    PictureLoader &_pictures;
    KeyChangeGuard &_keyGuard;
    QHash<qint64, QPointer<CancelToken>> _cancelTokens;
    qint64 _nextPendingId = -1;
};

// The name a dropped or chosen item is sent under: the last part of its path.
QString sentFileName(const QString &path);

} // namespace parlo
