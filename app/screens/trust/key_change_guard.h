// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/chat_context.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace parlo {

class KeyTrust;

// The peer's identity key as an open chat sees it: the key the server presents now,
// which the chat's sending and reading use from then on, whether it differs from the
// pinned one, and the one question asked before the first send after a change. The
// friend list is asked afresh when the chat opens and before its first send, so a key
// changed meanwhile is caught before anything is sealed for it. Reading is never held
// up; a chat between own devices never asks.
class KeyChangeGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of a chat view: ChatViewState")
    Q_PROPERTY(bool keyChanged READ keyChanged NOTIFY keyChangedChanged)
    // The user compared the safety number of the key presented now.
    Q_PROPERTY(bool verified READ verified NOTIFY verifiedChanged)
    // A send waits for "仍然发送" or "取消".
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)

public:
    explicit KeyChangeGuard(ChatContext &context, QObject *parent = nullptr);

    bool keyChanged() const { return _keyChanged; }
    bool verified() const { return _verified; }
    bool confirming() const { return _confirming; }

    void open();
    void close();

    // Runs `send` now, or keeps it until the user answers when the key changed and
    // no send was confirmed since; the first send of the chat waits for a fresh look
    // at the friend list before that is decided. Sends kept meanwhile wait behind it
    // and run in the order they came; `refused` runs for each one the user cancels.
    void whenConfirmed(std::function<void()> send, std::function<void()> refused = {});

    // Pins the key the server presents now: the warning goes for good.
    Q_INVOKABLE void accept();
    Q_INVOKABLE void confirmSend();
    Q_INVOKABLE void cancelSend();

signals:
    void keyChangedChanged();
    void verifiedChanged();
    // The server presents another key than the chat used so far.
    void presentedKeyChanged();
    void confirmingChanged();

private:
    KeyTrust *_trust() const;
    void _update();
    QCoro::Task<> _lookAtFriends();
    struct WaitingSend {
        std::function<void()> send;
        std::function<void()> refused;
    };

    // Once no look is on its way: sends what is kept, or asks first.
    void _decideWhenReady();
    void _sendWaiting();
    void _setConfirming(bool confirming);

    ChatContext &_ctx;
    bool _keyChanged = false;
    bool _verified = false;
    bool _confirming = false;
    // The sends that wait for the look at the friend list or for the user's answer.
    QList<WaitingSend> _waiting;
    int _looksRunning = 0;
    bool _lookedBeforeSend = false;
};

} // namespace parlo
