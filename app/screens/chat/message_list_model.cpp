// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/message_list_model.h"

#include "models/file_metadata.h"
#include "utils/language_change.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <utility>

namespace parlo {

MessageListModel::MessageListModel(QObject *parent) : QAbstractListModel(parent)
{
    // The base model has no count signal, so row insertions and removals drive countChanged for
    // merges, uploads and removals alike.
    connect(this, &QAbstractItemModel::rowsInserted, this, &MessageListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MessageListModel::countChanged);
    refreshOnLanguageChange(this);
}

// Binary search over _messages, which stays sorted ascending by id through merge; it returns an
// item index, not a row.
qsizetype MessageListModel::_lowerBound(qint64 messageId) const
{
    const auto at = std::lower_bound(_messages.cbegin(), _messages.cend(), messageId,
                                     [](const Message &m, qint64 id) { return m.id < id; });
    return at - _messages.cbegin();
}

qsizetype MessageListModel::_indexOf(qint64 messageId) const
{
    const qsizetype at = _lowerBound(messageId);
    // Example: for held ids [3,5,9], looking up 5 gives 1; looking up 6 lands on index 2, whose id
    // is 9, so it gives -1.
    return at < _messages.size() && _messages[at].id == messageId ? at : -1;
}

int MessageListModel::rowOfMessage(double messageId) const
{
    const qsizetype at = _indexOf(qint64(messageId));
    return at < 0 ? -1 : _rowOfItem(at);
}

std::optional<Message> MessageListModel::message(qint64 messageId) const
{
    const qsizetype at = _indexOf(messageId);
    return at < 0 ? std::nullopt : std::optional(_messages[at]);
}

void MessageListModel::merge(const QList<Message> &page)
{
    QList<Message> fresh;
    for (const Message &message : page) {
        // Ids passed to remove are skipped, even when they come from a page loaded before the
        // removal.
        if (_removed.contains(message.id))
            continue;
        const qsizetype at = _indexOf(message.id);
        if (at < 0) {
            fresh << message;
        } else if (!(_messages[at] == message)) {
            // A message's stored file is withdrawn once, when it turns recalled; a later page that
            // repeats the recall finds the held copy already recalled.
            if (message.isRecalled() && !_messages[at].isRecalled())
                _withdrawFile(_messages[at]);
            _messages[at] = message;
            const QModelIndex changed = index(_rowOfItem(at));
            emit dataChanged(changed, changed);
        }
    }
    // Sorting puts duplicate ids next to each other, as std::unique needs, and lets each run below
    // be placed with one binary search.
    std::sort(fresh.begin(), fresh.end(), [](const Message &a, const Message &b) { return a.id < b.id; });
    // A page that names an id twice adds it once.
    fresh.erase(std::unique(fresh.begin(), fresh.end(),
                            [](const Message &a, const Message &b) { return a.id == b.id; }),
                fresh.end());

    // Runs of new messages that land side by side go in as one insertion.
    qsizetype next = 0;
    // Example: held [2,8], fresh [4,5,10]: 4 and 5 both fall before 8 and go in at index 1 as one
    // insertion; 10 falls past the end and goes in at index 4 as a second one.
    while (next < fresh.size()) {
        const qsizetype at = _lowerBound(fresh[next].id);
        qsizetype end = next + 1;
        // When at equals the size, the run is being appended after the newest held message, and
        // every later fresh id belongs there too.
        while (end < fresh.size() && (at == _messages.size() || fresh[end].id < _messages[at].id))
            ++end;
        _insertMessages(at, fresh.mid(next, end - next));
        next = end;
    }
}

void MessageListModel::_insertMessages(qsizetype at, const QList<Message> &run)
{
    // Rows count from the bottom: the run goes above everything newer than it.
    const int first = int(count() - at);
    beginInsertRows({}, first, first + int(run.size()) - 1);
    for (qsizetype i = 0; i < run.size(); ++i)
        _messages.insert(at + i, run[i]);
    endInsertRows();
}

void MessageListModel::addDecrypted(const QList<std::pair<qint64, QString>> &texts)
{
    QList<qint64> ids;
    for (const auto &[id, text] : texts) {
        _decrypted.insert(id, text);
        // A later decryption clears an earlier failure mark, and addUndecryptable does the
        // reverse, so the two never both hold an id.
        _undecryptable.remove(id);
        ids << id;
    }
    _textsChanged(ids);
}

void MessageListModel::addUndecryptable(const QList<qint64> &messageIds)
{
    for (const qint64 id : messageIds) {
        _undecryptable.insert(id);
        _decrypted.remove(id);
    }
    _textsChanged(messageIds);
}

void MessageListModel::_textsChanged(const QList<qint64> &messageIds)
{
    // lowest starts past the last row and highest at -1, so a batch of ids that are not held emits
    // nothing. Example: hits at rows 2 and 7 emit a single change over rows 2 to 7, rows in
    // between included.
    int lowest = count();
    int highest = -1;
    for (const qint64 id : messageIds) {
        const qsizetype at = _indexOf(id);
        if (at < 0)
            continue;
        lowest = std::min(lowest, _rowOfItem(at));
        highest = std::max(highest, _rowOfItem(at));
    }
    // One announcement for the whole batch.
    if (highest >= 0)
        emit dataChanged(index(lowest), index(highest), {TextRole});
}

bool MessageListModel::isBurnPending(const Message &message) const
{
    // Messages of one's own never hide, and a recalled message shows its recall notice instead.
    return message.burnAfter && message.type == QLatin1String("text") && !message.isRecalled() &&
           !_ownership.isMine(message);
}

void MessageListModel::setRevealed(qint64 messageId)
{
    const qsizetype at = _indexOf(messageId);
    // An id that is not held, or is already opened, announces nothing.
    if (at < 0 || _revealed.contains(messageId))
        return;
    _revealed.insert(messageId);
    const QModelIndex changed = index(_rowOfItem(at));
    emit dataChanged(changed, changed, {TextRole, BurnHiddenRole, BurnRevealedRole});
}

void MessageListModel::clearRevealed()
{
    // The set is emptied before the signals go out, so delegates that read the data again already
    // get the hidden state.
    const QSet<qint64> revealed = std::exchange(_revealed, {});
    for (const qint64 id : revealed) {
        const qsizetype at = _indexOf(id);
        if (at < 0)
            continue;
        const QModelIndex changed = index(_rowOfItem(at));
        emit dataChanged(changed, changed, {TextRole, BurnHiddenRole, BurnRevealedRole});
    }
}

void MessageListModel::remove(qint64 messageId)
{
    // Marked and stripped even when not held, so a page arriving later cannot add the message
    // back.
    _removed.insert(messageId);
    _decrypted.remove(messageId);
    _revealed.remove(messageId);
    const qsizetype at = _indexOf(messageId);
    if (at < 0)
        return;
    const int row = _rowOfItem(at);
    beginRemoveRows({}, row, row);
    // Taken out between the start and the end of the removal; its file is withdrawn only after
    // views have dropped the row.
    const Message removed = _messages.takeAt(at);
    endRemoveRows();
    _withdrawFile(removed);
}

void MessageListModel::_withdrawFile(const Message &message)
{
    if (const std::optional<qint64> fileId = FileMetadata::read(message.metadata).fileId)
        emit fileWithdrawn(*fileId);
}

void MessageListModel::addPending(const PendingUpload &upload)
{
    // A new upload is the last item, which is row 0, the bottom of the list.
    beginInsertRows({}, 0, 0);
    _pending.append(upload);
    endInsertRows();
}

void MessageListModel::removePending(qint64 pendingId)
{
    const auto found = std::find_if(_pending.cbegin(), _pending.cend(),
                                    [pendingId](const PendingUpload &p) { return p.id == pendingId; });
    if (found == _pending.cend())
        return;
    // Uploads come after every message. Example: with 5 messages and 2 uploads, the first upload
    // is item 5 and row 7-1-5=1.
    const int row = _rowOfItem(_messages.size() + (found - _pending.cbegin()));
    beginRemoveRows({}, row, row);
    _pending.erase(found);
    endRemoveRows();
}

void MessageListModel::setPendingProgress(qint64 pendingId, double progress)
{
    // A large upload reports every socket write; finer steps than a tenth of a percent
    // would only redraw the same bubble thousands of times.
    progress = std::floor(progress * 1000.0) / 1000.0;
    for (qsizetype i = 0; i < _pending.size(); ++i) {
        if (_pending[i].id != pendingId || _pending[i].progress == progress)
            continue;
        _pending[i].progress = progress;
        const QModelIndex changed = index(_rowOfItem(_messages.size() + i));
        emit dataChanged(changed, changed, {ProgressRole});
        return;
    }
}

bool MessageListModel::claimEntry(const QString &key)
{
    // Keys are never released, so a key stays claimed for the model's lifetime.
    if (_entered.contains(key))
        return false;
    _entered.insert(key);
    return true;
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Rows count from the bottom and items from the oldest message; items past the messages are
    // uploads.
    const qsizetype item = _itemOfRow(index.row());
    if (item < _messages.size())
        return _messageData(_messages[item], role);
    return _pendingData(_pending[item - _messages.size()], role);
}

QVariant MessageListModel::_messageData(const Message &message, int role) const
{
    switch (role) {
    case KeyRole:
        return QString::number(message.id);
    case MessageIdRole:
        return message.id;
    case PendingRole:
        return false;
    case MineRole:
        return _ownership.isMine(message);
    case TypeRole:
        return message.type;
    case RecalledRole:
        return message.isRecalled();
    case TextRole:
        return _text(message);
    case BurnAfterRole:
        return message.burnAfter;
    case CreatedAtRole:
        return message.createdAt;
    case FileNameRole:
        // Falls back to the message content when the metadata has no original name.
        return FileMetadata::read(message.metadata).originalName.value_or(message.content);
    case FileSizeRole: {
        const std::optional<qint64> size = FileMetadata::read(message.metadata).size;
        return size ? QVariant(*size) : QVariant();
    }
    // A stored message has no upload progress.
    case ProgressRole:
        return QVariant();
    case BurnHiddenRole:
        return isBurnPending(message) && !_revealed.contains(message.id);
    case BurnRevealedRole:
        return isBurnPending(message) && _revealed.contains(message.id);
    }
    return {};
}

QVariant MessageListModel::_pendingData(const PendingUpload &upload, int role) const
{
    switch (role) {
    case KeyRole:
        // The prefix keeps an upload's key apart from message keys, which are bare numbers.
        return QStringLiteral("pending_%1").arg(upload.id);
    case MessageIdRole:
        return upload.id;
    case PendingRole:
    case MineRole:
        return true;
    case TypeRole:
        return upload.isImage ? QStringLiteral("image") : QStringLiteral("file");
    case RecalledRole:
    case BurnAfterRole:
    case BurnHiddenRole:
    case BurnRevealedRole:
        return false;
    case TextRole:
        return QString();
    case FileNameRole:
        return upload.name;
    case FileSizeRole:
        return upload.size;
    case ProgressRole:
        return upload.progress;
    }
    return {};
}

QString MessageListModel::_text(const Message &message) const
{
    // The checks run in order: recalled beats type, and a hidden burn beats any decrypted text.
    if (message.isRecalled())
        return QCoreApplication::translate("MessageListModel", "消息已撤回");
    if (message.type != QLatin1String("text"))
        return {};
    if (isBurnPending(message) && !_revealed.contains(message.id))
        return QCoreApplication::translate("MessageListModel", "🔥 阅后即焚 · 点击查看");
    const QString text = _undecryptable.contains(message.id)
                             ? undecryptableText()
                             : _decrypted.value(message.id, QStringLiteral("…"));
    // Every burn-after-read text that is shown carries the flame mark, whether it is one's own or
    // an opened one.
    return message.burnAfter ? QStringLiteral("🔥 ") + text : text;
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {{KeyRole, "key"},
            {MessageIdRole, "messageId"},
            {PendingRole, "pending"},
            {MineRole, "mine"},
            {TypeRole, "type"},
            {RecalledRole, "recalled"},
            {TextRole, "text"},
            {BurnAfterRole, "burnAfter"},
            {CreatedAtRole, "createdAt"},
            {FileNameRole, "fileName"},
            {FileSizeRole, "fileSize"},
            {ProgressRole, "progress"},
            {BurnHiddenRole, "burnHidden"},
            {BurnRevealedRole, "burnRevealed"}};
}

} // namespace parlo
