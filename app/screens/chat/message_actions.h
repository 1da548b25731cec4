#pragma once

#include "screens/chat/chat_context.h"
#include "screens/pickers/forward_target.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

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

    // Recalls the user's own message, then reloads the history.
    QCoro::Task<> recallMessage(qint64 messageId);
    // Sends the text again, or the file encrypted anew, to the target.
    QCoro::Task<> forwardMessage(qint64 messageId, ForwardTarget target);

signals:
    void toast(const QString &message);
    // Open the forward picker; its choice goes to `forward`.
    void forwardRequested(double messageId);

private:
    // Each says whether it sent; what keeps it from sending is told on the way.
    QCoro::Task<bool> _forwardText(qint64 messageId, ForwardTarget target);
    QCoro::Task<bool> _forwardFile(Message message, ForwardTarget target);
    static bool _gone(const QPointer<MessageActions> &self) { return !self || !self->_ctx.open; }

    ChatContext &_ctx;
    ChatHistory &_history;
};

} // namespace parlo
