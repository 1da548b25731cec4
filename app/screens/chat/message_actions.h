// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/chat_context.h"
#include "screens/pickers/forward_target.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

namespace parlo {

class ChatHistory;

// What the user does to one message of an open chat: copy its text, forward it
// to a friend or an own device, recall it. Results are told through `toast`.
class MessageActions : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    MessageActions(ChatContext &context, ChatHistory &history, QObject *parent = nullptr);

    // The menu of a message, in order, each {value, label, icon, danger}; none for a
    // recalled message.
    Q_INVOKABLE QVariantList menuEntries(double messageId) const;
    // A menu entry picked: "copy", "forward" (asks for a target first) or "recall".
    Q_INVOKABLE void choose(const QString &value, double messageId);
    Q_INVOKABLE void copy(double messageId);
    Q_INVOKABLE void recall(double messageId) { recallMessage(qint64(messageId)); }
    Q_INVOKABLE void forward(double messageId, const parlo::ForwardTarget &target)
    {
        forwardMessage(qint64(messageId), target);
    }

    // The answer to `forwardConfirmationRequested`: "仍然发送" or "取消".
    Q_INVOKABLE void confirmForward();
    Q_INVOKABLE void cancelForward() { _waitingForward.reset(); }

    // Recalls the user's own message, then reloads the history.
    QCoro::Task<> recallMessage(qint64 messageId);
    // Sends the text again, or the file encrypted anew, to the target. A friend is
    // looked up afresh first: a friend whose key changed since it was pinned is
    // asked about as before a send in that friend's own chat, and the key the
    // server presents now is the one sealed for.
    QCoro::Task<> forwardMessage(qint64 messageId, ForwardTarget target);

signals:
    void toast(const QString &message);
    // Open the forward picker; its choice goes to `forward`.
    void forwardRequested(double messageId);
    // The forward waits for the user: the friend's key changed.
    void forwardConfirmationRequested();

private:
    QCoro::Task<> _send(qint64 messageId, ForwardTarget target);
    // Each says whether it sent; what keeps it from sending is told on the way.
    QCoro::Task<bool> _forwardText(qint64 messageId, ForwardTarget target);
    QCoro::Task<bool> _forwardFile(Message message, ForwardTarget target);
    static bool _gone(const QPointer<MessageActions> &self) { return !self || !self->_ctx.open; }

    ChatContext &_ctx;
    ChatHistory &_history;
    std::optional<std::pair<qint64, ForwardTarget>> _waitingForward;
};

} // namespace parlo
