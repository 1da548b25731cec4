// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/media_saving.h"

#include "models/file_metadata.h"
#include "services/file_saving.h"
#include "state/app_state.h"
#include "utils/errors.h"

#include <QCoreApplication>
#include <QDir>

namespace parlo {

MediaSaving::MediaSaving(ChatContext &context, QObject *parent) : QObject(parent), _ctx(context) {}

// Every start and every end bumps the revision, even when the set already held or lacked the id,
// so QML bindings that call isSaving are evaluated again.
void MediaSaving::_setSaving(qint64 messageId, bool saving)
{
    if (saving)
        _saving.insert(messageId);
    else
        _saving.remove(messageId);
    ++_revision;
    emit revisionChanged();
}

QCoro::Task<> MediaSaving::saveFile(qint64 messageId)
{
    // A second request while the same message is still saving does nothing; the running save's
    // toast reports the outcome.
    if (_saving.contains(messageId))
        co_return;
    std::optional<Message> message;
    for (const Message &m : _ctx.messages.messages())
        if (m.id == messageId)
            message = m;
    if (!message)
        co_return;
    const FileMetadata metadata = FileMetadata::read(message->metadata);
    const FileService *files = _ctx.app ? _ctx.app->files() : nullptr;
    // A file sent over the local network is not downloaded; the toast gets a notice built from the
    // app's file folder and the download folder instead.
    if (metadata.viaLan) {
        const std::optional<QString> fileDir = _ctx.app ? _ctx.app->fileDir() : std::nullopt;
        emit toast(lanFileNotice(*message, SaveFolders{fileDir, std::nullopt, _folders.download, {}}));
        co_return;
    }
    if (!metadata.fileId || !metadata.encryptedFileKey || !files) {
        emit toast(QCoreApplication::translate("MediaSaving", "该消息没有可下载的文件副本"));
        co_return;
    }

    _setSaving(messageId, true);
    const SaveFolders folders{_ctx.app->fileDir(), _ctx.app->imageDir(), _folders.download,
                              _folders.documents};
    // The task can outlive this object; after the await, the guard and the open flag are checked
    // before any member is touched.
    const QPointer<MediaSaving> self(this);
    QString notice;
    try {
        const QString path = co_await saveMessageFile(*files, *message, _ctx.peer.publicKey, folders);
        notice =
            QCoreApplication::translate("MediaSaving", "已保存到 %1").arg(QDir::toNativeSeparators(path));
    } catch (const std::exception &e) {
        // A failure becomes readable notice text, so the exception never leaves the task and still
        // reaches the toast below.
        notice = friendlyError(e);
    }
    if (!self || !_ctx.open)
        co_return;
    emit toast(notice);
    _setSaving(messageId, false);
}

} // namespace parlo
