// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/chat_context.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class ChatHistory;
class KeyChangeGuard;

// The text being written in an open chat and how it is sent: a text leaves the field
// as it is sent, texts go one after the other in the order they were sent, and one
// that fails to go (or whose send the user cancels) comes back, unless the user has
// typed something new meanwhile.
class ChatComposer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of a chat view: ChatViewState")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Every text sent while it is on opens once and is then burned.
    Q_PROPERTY(bool burnAfterRead READ burnAfterRead WRITE setBurnAfterRead NOTIFY burnAfterReadChanged)

public:
    ChatComposer(ChatContext &context, ChatHistory &history, KeyChangeGuard &keyGuard,
                 QObject *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    bool burnAfterRead() const { return _burnAfterRead; }
    void setBurnAfterRead(bool on);

    // Sends the text as it stands now, once confirmed when the peer's key changed.
    Q_INVOKABLE void submit();
    // Takes up what was typed and not sent when the conversation was last shown.
    void open();

signals:
    void textChanged();
    void burnAfterReadChanged();
    void toast(const QString &message);

private:
    struct Outgoing {
        QString text;
        bool burnAfterRead = false;
    };

    // Sends after the texts before it have gone.
    void _enqueue(Outgoing outgoing);
    QCoro::Task<> _sendQueued();
    QCoro::Task<> _send(Outgoing outgoing);
    void _putBack(const QString &text);

    ChatContext &_ctx;
    ChatHistory &_history;
    KeyChangeGuard &_keyGuard;
    QString _text;
    bool _burnAfterRead = false;
    QList<Outgoing> _outbox;
    bool _sending = false;
};

} // namespace parlo
