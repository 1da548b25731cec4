// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/unread_book.h"

#include "state/open_chats.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace parlo {

UnreadBook::UnreadBook(const OpenChats &open, QObject *parent) : QObject(parent), _open(open)
{
    connect(&_open, &OpenChats::changed, this, &UnreadBook::_markShownRead);
}

void UnreadBook::start(UnreadStore store)
{
    stop();
    // On an installation new to the account, what is there already counts as seen.
    _baseline = !store.exists();
    _seen = store.load();
    _store = std::move(store);
}

void UnreadBook::stop()
{
    ++_serial;
    _store.reset();
    _seen.clear();
    _newest.clear();
    const bool hadMarks = !_counts.isEmpty();
    _counts.clear();
    if (hadMarks)
        emit changed();
}

int UnreadBook::unreadConversations() const
{
    return int(std::count_if(_counts.cbegin(), _counts.cend(), [](int count) { return count > 0; }));
}

void UnreadBook::update(const QList<Conversation> &conversations, const MessagingService &messaging)
{
    if (!_store)
        return;
    QSet<qint64> listed;
    bool changedMarks = false;
    for (const Conversation &c : conversations) {
        if (c.isOwnDevice() || !c.lastMessageTime)
            continue;
        listed.insert(c.peerId);
        const QDateTime newest = *c.lastMessageTime;
        if (_newest.value(c.peerId) == newest)
            continue;
        _newest.insert(c.peerId, newest);
        if (_baseline || _open.shows(c.peerId)) {
            changedMarks |= _setRead(c.peerId);
            continue;
        }
        const auto seen = _seen.constFind(c.peerId);
        if (seen != _seen.cend() && newest <= *seen)
            continue;
        _count(c.peerId, newest, messaging, _serial);
    }
    if (_baseline) {
        _baseline = false;
        _store->save(_seen);
    }
    for (auto it = _counts.begin(); it != _counts.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        it = _counts.erase(it);
        changedMarks = true;
    }
    if (changedMarks)
        emit changed();
}

void UnreadBook::_markShownRead()
{
    if (!_store)
        return;
    bool changedMarks = false;
    for (qint64 peerId : _open.shown())
        changedMarks |= _setRead(peerId);
    if (changedMarks)
        emit changed();
}

bool UnreadBook::_setRead(qint64 peerId)
{
    const QDateTime newest = _newest.value(peerId);
    if (newest.isValid() && _seen.value(peerId) != newest) {
        _seen.insert(peerId, newest);
        if (!_baseline)
            _store->save(_seen);
    }
    return _counts.remove(peerId) > 0;
}

QCoro::Task<> UnreadBook::_count(qint64 peerId, QDateTime newest, MessagingService messaging, quint64 serial)
{
    const QPointer<UnreadBook> self(this);
    QList<Message> history;
    try {
        history = co_await messaging.getHistory(peerId, std::nullopt, std::nullopt, countLimit);
    } catch (const std::exception &) {
        // The mark stays as it was; the next change of the list counts again.
        co_return;
    }
    // A later list or another account has taken over meanwhile.
    if (!self || serial != _serial || _newest.value(peerId) != newest)
        co_return;
    if (_open.shows(peerId)) {
        if (_setRead(peerId))
            emit changed();
        co_return;
    }
    const auto seen = _seen.constFind(peerId);
    const int count = int(std::count_if(history.cbegin(), history.cend(), [&](const Message &m) {
        return m.senderId == peerId && !m.isRecalled() && (seen == _seen.cend() || m.createdAt > *seen);
    }));
    if (_counts.value(peerId) == count)
        co_return;
    if (count > 0)
        _counts.insert(peerId, count);
    else
        _counts.remove(peerId);
    emit changed();
}

} // namespace parlo
