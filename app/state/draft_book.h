// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/draft_store.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace parlo {

// What was typed and not yet sent in each conversation of the signed-in account:
// a chat view built again shows it again, and so does the next start of the app.
class DraftBook : public QObject {
    Q_OBJECT

public:
    // Names a conversation among the account's others; `ownDeviceId` for one with another own device.
    static QString keyOf(qint64 peerId, const std::optional<QString> &ownDeviceId);
    // The beginning of a draft as a conversation's preview line shows it.
    static QString preview(const QString &draft);

    QString text(const QString &conversation) const { return _texts.value(conversation); }
    void setText(const QString &conversation, const QString &text);

    // Reads the account's stored drafts; what was typed meanwhile wins.
    QCoro::Task<> start(DraftStore store);
    // Signed out: the drafts go, the stored ones too.
    void stop();

signals:
    // Empty: every conversation.
    void changed(const QString &conversation);

private:
    // One write at a time, with what the book holds when it starts.
    QCoro::Task<> _save();

    QHash<QString, QString> _texts;
    std::optional<DraftStore> _store;
    // Each start and stop: a read or write begun before it is dropped.
    quint64 _generation = 0;
    bool _ready = false; // the stored drafts have been read
    bool _saving = false;
    bool _savePending = false;
};

} // namespace parlo
