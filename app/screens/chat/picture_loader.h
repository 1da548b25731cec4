// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/chat_context.h"
#include "screens/chat/media_folders.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// The pictures of an open chat: fetched one at a time, oldest first, held in memory
// for the view's life, and decoded off the UI thread at the width a tile draws them.
class PictureLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of a chat view: ChatViewState")
    // Bumped on every change; a tile reads its picture again when it moves.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    // Larger pictures are fetched only when the user asks.
    static constexpr qint64 prefetchLimit = 30LL * 1024 * 1024;
    static constexpr int tileDecodeWidth = 660;

    explicit PictureLoader(ChatContext &context, QObject *parent = nullptr);

    void setFolders(MediaFolders folders) { _folders = std::move(folders); }
    int revision() const { return _revision; }

    bool has(qint64 messageId) const { return _images.contains(messageId); }
    QByteArray bytes(qint64 messageId) const { return _images.value(messageId); }
    QString error(qint64 messageId) const { return _errors.value(messageId); }
    bool isLoading(qint64 messageId) const { return _loading.contains(messageId); }

    // What a tile shows: `drawn`, `aspect`, `label`, `loading`.
    Q_INVOKABLE QVariantMap tile(double messageId) const;
    // The picture as a tile draws it; null until decoded. Bind it straight to an image
    // property: QML releases a picture that it holds inside a script value.
    Q_INVOKABLE QImage picture(double messageId) const { return _tiles.value(qint64(messageId)); }
    // Fetches and decodes the whole picture when needed, then asks for the viewer.
    Q_INVOKABLE void open(double messageId) { openPicture(qint64(messageId)); }
    Q_INVOKABLE void fetch(double messageId) { load(qint64(messageId)); }

    QCoro::Task<> prefetch();
    QCoro::Task<> load(qint64 messageId);
    QCoro::Task<> openPicture(qint64 messageId);
    // A picture the user has just sent, shown without fetching it back.
    void cacheLocalImage(qint64 messageId, const QByteArray &bytes, const QString &name);
    // A file that arrived over the local network, where the receiving side saved it.
    QString findInDownloads(const QString &name) const;

signals:
    void revisionChanged();
    // `picture` is the whole picture, decoded.
    void viewerRequested(double messageId, const QImage &picture);

private:
    void _store(qint64 messageId, QByteArray bytes);
    QCoro::Task<> _decode(qint64 messageId, QByteArray bytes);
    QCoro::Task<QByteArray> _fetch(Message message);
    void _changed();
    std::optional<Message> _message(qint64 messageId) const;
    static bool _gone(const QPointer<PictureLoader> &self) { return !self || !self->_ctx.open; }

    ChatContext &_ctx;
    MediaFolders _folders = MediaFolders::system();
    QHash<qint64, QByteArray> _images;
    QHash<qint64, QImage> _tiles;
    QSet<qint64> _undecodable;
    QSet<qint64> _loading;
    QHash<qint64, QString> _errors;
    bool _prefetching = false;
    int _revision = 0;
};

// `bytes` decoded no wider than `width`, scaled while decoding; null when they are no picture.
QImage decodePicture(const QByteArray &bytes, int width);

} // namespace parlo
