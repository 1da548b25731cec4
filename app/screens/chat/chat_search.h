// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/chat_context.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlo {

class ChatHistory;

// Finding words in the texts an open chat holds. Matches are counted from the
// newest: the first is the lowest on screen, and each next one lies above it.
// Texts are compared folded (Unicode compatibility form, case folded), so a
// full-width letter finds its ordinary form and "Hello" finds "hello". A hidden
// burn-after-read text is never looked into.
class ChatSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The search of a chat view: ChatViewState.search")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY matchesChanged)
    // 1 for the newest match; 0 while there is none.
    Q_PROPERTY(int current READ current NOTIFY matchesChanged)
    Q_PROPERTY(double currentMessageId READ currentMessageId NOTIFY matchesChanged)
    // The current match within its message's text.
    Q_PROPERTY(int currentStart READ currentStart NOTIFY matchesChanged)
    Q_PROPERTY(int currentLength READ currentLength NOTIFY matchesChanged)
    // Older pages are loading in search of a match past the oldest one held.
    Q_PROPERTY(bool seeking READ seeking NOTIFY seekingChanged)

public:
    struct Range {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Range &) const = default;
    };
    struct Match {
        qint64 messageId = 0;
        Range range;
        bool operator==(const Match &) const = default;
    };

    ChatSearch(ChatContext &context, ChatHistory &history, QObject *parent = nullptr);

    // Where `query` occurs in `text`, first to last, as ranges of `text`.
    static QList<Range> find(const QString &text, const QString &query);

    QString query() const { return _query; }
    void setQuery(const QString &query);
    int count() const { return int(_matches.size()); }
    int current() const { return _current ? int(*_current) + 1 : 0; }
    double currentMessageId() const { return _current ? double(_matches[*_current].messageId) : -1; }
    int currentStart() const { return _current ? int(_matches[*_current].range.start) : -1; }
    int currentLength() const { return _current ? int(_matches[*_current].range.length) : 0; }
    bool seeking() const { return _seeking; }

    // The next match above the current one, loading older pages when it is the oldest held.
    Q_INVOKABLE void older();
    // The next match below the current one.
    Q_INVOKABLE void newer();

signals:
    void queryChanged();
    void matchesChanged();
    void seekingChanged();

private:
    // Looks again after the texts changed, staying on the current match while it is there.
    void _update();
    QList<Match> _findAll() const;
    // What a search past the oldest match does once the texts it waits for are in.
    void _seek();
    bool _textsPending() const;
    void _setSeeking(bool seeking);

    ChatContext &_ctx;
    ChatHistory &_history;
    QString _query;
    QList<Match> _matches;
    std::optional<qsizetype> _current;
    bool _seeking = false;
    // The oldest held message when the last older page was asked for.
    std::optional<qint64> _askedBefore;
};

} // namespace parlo
