// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/draft_book.h"

#include <QCoreApplication>
#include <QPointer>

namespace parlo {

QString DraftBook::keyOf(qint64 peerId, const std::optional<QString> &ownDeviceId)
{
    return ownDeviceId ? QStringLiteral("device:") + *ownDeviceId : QString::number(peerId);
}

QString DraftBook::preview(const QString &draft)
{
    constexpr qsizetype shown = 40; // more than any row's width shows
    //: Before the start of an unsent draft in the conversation list.
    return QCoreApplication::translate("DraftBook", "[草稿]%1").arg(draft.simplified().left(shown));
}

void DraftBook::setText(const QString &conversation, const QString &text)
{
    if (_texts.value(conversation) == text)
        return;
    if (text.isEmpty())
        _texts.remove(conversation);
    else
        _texts.insert(conversation, text);
    emit changed(conversation);
    _save();
}

QCoro::Task<> DraftBook::start(DraftStore store)
{
    const quint64 generation = ++_generation;
    _store = store;
    _ready = false;
    const QPointer<DraftBook> self(this);
    const QHash<QString, QString> stored = co_await store.load();
    if (!self || generation != _generation)
        co_return;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!_texts.contains(it.key()))
            _texts.insert(it.key(), it.value());
    }
    _ready = true;
    emit changed({});
    // What was typed meanwhile is written now, with the stored drafts.
    if (_savePending)
        _save();
}

void DraftBook::stop()
{
    ++_generation;
    if (_store)
        _store->remove();
    _store.reset();
    _ready = false;
    _texts.clear();
    _savePending = false;
    emit changed({});
}

QCoro::Task<> DraftBook::_save()
{
    if (!_store)
        co_return;
    // Before the stored drafts are read, a write would lose them.
    if (_saving || !_ready) {
        _savePending = true;
        co_return;
    }
    _saving = true;
    const QPointer<DraftBook> self(this);
    do {
        _savePending = false;
        const quint64 generation = _generation;
        const DraftStore store = *_store;
        try {
            const QString sealed = co_await store.seal(_texts);
            if (!self)
                co_return;
            // Nothing of a signed-out account is written again.
            if (generation == _generation)
                store.write(sealed);
        } catch (const std::exception &) {
            // Kept in memory for this run; the next change tries again.
        }
        if (!self)
            co_return;
    } while (_savePending && _store && _ready);
    _saving = false;
}

} // namespace parlo
