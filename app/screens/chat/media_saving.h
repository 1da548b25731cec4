// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/chat_context.h"
#include "screens/chat/media_folders.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// Saves the file or picture of a message of an open chat into the user's folders,
// one save per message at a time.
class MediaSaving : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of a chat view: ChatViewState")
    // Bumped whenever a save starts or ends.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    explicit MediaSaving(ChatContext &context, QObject *parent = nullptr);

    void setFolders(MediaFolders folders) { _folders = std::move(folders); }
    int revision() const { return _revision; }

    Q_INVOKABLE bool isSaving(double messageId) const { return _saving.contains(qint64(messageId)); }
    Q_INVOKABLE void save(double messageId) { saveFile(qint64(messageId)); }

    QCoro::Task<> saveFile(qint64 messageId);

signals:
    void revisionChanged();
    void toast(const QString &message);

private:
    void _setSaving(qint64 messageId, bool saving);

    ChatContext &_ctx;
    MediaFolders _folders = MediaFolders::system();
    QSet<qint64> _saving;
    int _revision = 0;
};

} // namespace parlo
