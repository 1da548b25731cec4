// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/chat_search.h"

#include "screens/chat/chat_history.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace parlo {

namespace {

// A text folded for comparison, with where in the original each of its characters came from.
struct Folded {
    QString text;
    QList<qsizetype> from; // the start of the character's cluster in the original
    QList<qsizetype> to;   // its end
};

// Folded cluster by cluster, so that every folded character maps back to whole characters.
Folded fold(const QString &text)
{
    Folded folded;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end > start; end = clusters.toNextBoundary()) {
        const QString piece =
            text.mid(start, end - start).normalized(QString::NormalizationForm_KC).toCaseFolded();
        for (qsizetype i = 0; i < piece.size(); ++i) {
            folded.from << start;
            folded.to << end;
        }
        folded.text += piece;
        start = end;
    }
    return folded;
}

} // namespace

ChatSearch::ChatSearch(ChatContext &context, ChatHistory &history, QObject *parent)
    : QObject(parent), _ctx(context), _history(history)
{
    MessageListModel *rows = &_ctx.messages;
    connect(rows, &QAbstractItemModel::rowsInserted, this, &ChatSearch::_update);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &ChatSearch::_update);
    connect(rows, &QAbstractItemModel::dataChanged, this, &ChatSearch::_update);
    connect(rows, &QAbstractItemModel::modelReset, this, &ChatSearch::_update);
    connect(&_history, &ChatHistory::loadingEarlierChanged, this, &ChatSearch::_update);
    connect(&_history, &ChatHistory::initialLoadingChanged, this, &ChatSearch::_update);
}

QList<ChatSearch::Range> ChatSearch::find(const QString &text, const QString &query)
{
    const QString wanted = fold(query.simplified()).text;
    QList<Range> found;
    if (wanted.isEmpty())
        return found;
    const Folded folded = fold(text);
    for (qsizetype at = folded.text.indexOf(wanted); at >= 0;
         at = folded.text.indexOf(wanted, at + wanted.size())) {
        const qsizetype start = folded.from[at];
        found << Range{start, folded.to[at + wanted.size() - 1] - start};
    }
    return found;
}

void ChatSearch::setQuery(const QString &query)
{
    if (_query == query)
        return;
    _query = query;
    emit queryChanged();
    _setSeeking(false);
    _matches = _findAll();
    _current = _matches.isEmpty() ? std::nullopt : std::optional<qsizetype>(0);
    emit matchesChanged();
}

QList<ChatSearch::Match> ChatSearch::_findAll() const
{
    QList<Match> matches;
    if (_query.trimmed().isEmpty())
        return matches;
    const QList<Message> &held = _ctx.messages.messages();
    for (auto message = held.crbegin(); message != held.crend(); ++message) {
        if (message->type != QLatin1String("text") || message->isRecalled() ||
            _ctx.messages.isUndecryptable(message->id))
            continue;
        if (_ctx.messages.isBurnPending(*message) && !_ctx.messages.isRevealed(message->id))
            continue;
        const QList<Range> ranges = find(_ctx.messages.decryptedText(message->id), _query);
        // The lowest on screen first, as the messages go.
        for (auto range = ranges.crbegin(); range != ranges.crend(); ++range)
            matches << Match{message->id, *range};
    }
    return matches;
}

void ChatSearch::_update()
{
    if (_query.trimmed().isEmpty())
        return;
    QList<Match> matches = _findAll();
    const std::optional<Match> was = _current ? std::optional(_matches[*_current]) : std::nullopt;
    std::optional<qsizetype> current;
    if (was) {
        const qsizetype same = matches.indexOf(*was);
        if (same >= 0) {
            current = same;
        } else {
            // Gone (burned, recalled): the next one above it, else the oldest.
            const auto above = std::find_if(matches.cbegin(), matches.cend(),
                                            [&was](const Match &m) { return m.messageId < was->messageId; });
            if (!matches.isEmpty())
                current = above != matches.cend() ? above - matches.cbegin() : matches.size() - 1;
        }
    } else if (!matches.isEmpty() && !_seeking) {
        current = 0;
    }
    if (matches == _matches && current == _current) {
        _seek();
        return;
    }
    _matches = std::move(matches);
    _current = current;
    emit matchesChanged();
    _seek();
}

void ChatSearch::older()
{
    if (_query.trimmed().isEmpty() || _seeking)
        return;
    if (_current && *_current + 1 < _matches.size()) {
        ++*_current;
        emit matchesChanged();
        return;
    }
    if (_history.atBeginning())
        return;
    _setSeeking(true);
    _seek();
}

void ChatSearch::newer()
{
    if (!_current || *_current == 0)
        return;
    _setSeeking(false);
    --*_current;
    emit matchesChanged();
}

void ChatSearch::_seek()
{
    if (!_seeking)
        return;
    const qsizetype last = _current ? *_current : -1;
    if (last + 1 < _matches.size()) {
        _setSeeking(false);
        _current = last + 1;
        emit matchesChanged();
        return;
    }
    // The first page, or the older page's texts that open a few at a time: it is searched
    // once all are in.
    if (_history.initialLoading() || _history.loadingEarlier() || _textsPending())
        return;
    const QList<Message> &held = _ctx.messages.messages();
    // At the beginning, or the page asked for did not come: the reader may ask again.
    if (held.isEmpty() || _history.atBeginning() || _askedBefore == held.first().id) {
        _setSeeking(false);
        return;
    }
    _askedBefore = held.first().id;
    _history.loadEarlier();
    // Closed, or not yet loaded: no page comes to wait for.
    if (!_history.loadingEarlier())
        _setSeeking(false);
}

bool ChatSearch::_textsPending() const
{
    const QList<Message> &held = _ctx.messages.messages();
    return std::any_of(held.cbegin(), held.cend(), [this](const Message &m) {
        return m.type == QLatin1String("text") && !m.isRecalled() && !_ctx.messages.isDecrypted(m.id);
    });
}

void ChatSearch::_setSeeking(bool seeking)
{
    if (_seeking == seeking)
        return;
    _seeking = seeking;
    _askedBefore.reset();
    emit seekingChanged();
}

} // namespace parlo
