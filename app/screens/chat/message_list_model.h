// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/message.h"
#include "screens/chat/message_ownership.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// One upload in progress, shown below the newest message until it ends.
struct PendingUpload {
    qint64 id = 0; // negative: -1, -2, … in the order started
    QString name;
    qint64 size = 0;
    bool isImage = false;
    double progress = 0; // 0 to 1
};

// The rows of a chat: the messages in ascending id order, then the uploads in
// progress, counted from the bottom (row 0 is the lowest, newest row). Every
// change is announced as inserted, removed or changed rows, so a row keeps its
// identity, its place on screen and what its delegate has drawn.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rows of a chat view: ChatViewState.messages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the message id, or "pending_" and the upload's id
        MessageIdRole,
        PendingRole,
        MineRole,
        TypeRole, // "text", "image" or "file"; an upload is "image" or "file"
        RecalledRole,
        TextRole, // what a text bubble shows
        BurnAfterRole,
        CreatedAtRole,
        FileNameRole,
        FileSizeRole, // undefined when not known
        ProgressRole,
        BurnHiddenRole,   // a received burn-after-read text not opened yet
        BurnRevealedRole, // a received burn-after-read text opened and about to burn
    };

    explicit MessageListModel(QObject *parent = nullptr);

    // What a text that could not be decrypted shows.
    static QString undecryptableText()
    {
        return QCoreApplication::translate("MessageListModel", "[解密失败]");
    }

    void setOwnership(MessageOwnership ownership) { _ownership = std::move(ownership); }
    const MessageOwnership &ownership() const { return _ownership; }

    // Ascending by id.
    const QList<Message> &messages() const { return _messages; }
    std::optional<Message> message(qint64 messageId) const;
    // Decrypted, or tried and shown as "[解密失败]".
    bool isDecrypted(qint64 messageId) const
    {
        return _decrypted.contains(messageId) || _undecryptable.contains(messageId);
    }
    bool isUndecryptable(qint64 messageId) const { return _undecryptable.contains(messageId); }
    // Empty until decrypted, and for a text that could not be.
    QString decryptedText(qint64 messageId) const { return _decrypted.value(messageId); }
    int count() const { return int(_messages.size() + _pending.size()); }

    // Held messages that the page holds are replaced by its copies and the rest of
    // the page is added; a message the page lacks stays.
    void merge(const QList<Message> &page);
    void addDecrypted(const QList<std::pair<qint64, QString>> &texts);
    void addUndecryptable(const QList<qint64> &messageIds);
    // A received burn-after-read text that has not burned: hidden until opened.
    bool isBurnPending(const Message &message) const;
    bool isRevealed(qint64 messageId) const { return _revealed.contains(messageId); }
    void setRevealed(qint64 messageId);
    // Every opened message shows hidden again.
    void clearRevealed();
    // Drops the message with all that is held for it; a page loaded before it was
    // gone does not bring it back.
    void remove(qint64 messageId);
    void addPending(const PendingUpload &upload);
    void removePending(qint64 pendingId);
    void setPendingProgress(qint64 pendingId, double progress);

    // The row that shows the message; -1 when none does.
    Q_INVOKABLE int rowOfMessage(double messageId) const;

    // True only the first time a row is drawn, so that its entry plays once
    // however often the list creates its delegate again.
    Q_INVOKABLE bool claimEntry(const QString &key);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    // A loaded message that offered a stored file was recalled or removed.
    void fileWithdrawn(qint64 fileId);

private:
    int _rowOfItem(qsizetype item) const { return int(count() - 1 - item); }
    qsizetype _itemOfRow(int row) const { return count() - 1 - row; }
    // Where the message with this id is or would go.
    qsizetype _lowerBound(qint64 messageId) const;
    qsizetype _indexOf(qint64 messageId) const;
    void _insertMessages(qsizetype at, const QList<Message> &run);
    QVariant _messageData(const Message &message, int role) const;
    QVariant _pendingData(const PendingUpload &upload, int role) const;
    void _textsChanged(const QList<qint64> &messageIds);
    void _withdrawFile(const Message &message);
    QString _text(const Message &message) const;

    MessageOwnership _ownership;
    QList<Message> _messages;
    QHash<qint64, QString> _decrypted;
    QSet<qint64> _undecryptable;
    QSet<qint64> _revealed;
    QSet<qint64> _removed;
    QList<PendingUpload> _pending;
    QSet<QString> _entered;
};

} // namespace parlo
