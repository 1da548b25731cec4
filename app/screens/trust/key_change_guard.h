#pragma once

#include "screens/chat/chat_context.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace parlo {

class KeyTrust;

// The peer's identity key as an open chat sees it: whether it differs from the pinned
// one, and the one question asked before the first send after a change. Reading is
// never held up; a chat between own devices never asks.
class KeyChangeGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of a chat view: ChatViewState")
    Q_PROPERTY(bool keyChanged READ keyChanged NOTIFY keyChangedChanged)
    // A send waits for "仍然发送" or "取消".
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)

public:
    explicit KeyChangeGuard(ChatContext &context, QObject *parent = nullptr);

    bool keyChanged() const { return _keyChanged; }
    bool confirming() const { return bool(_pending); }

    void open();
    void close();

    // Runs `send` now, or keeps it until the user answers when the key changed and
    // no send was confirmed since. A send kept earlier is replaced.
    void whenConfirmed(std::function<void()> send);

    // Pins the key the server presents now: the warning goes for good.
    Q_INVOKABLE void accept();
    Q_INVOKABLE void confirmSend();
    Q_INVOKABLE void cancelSend();

signals:
    void keyChangedChanged();
    void confirmingChanged();

private:
    KeyTrust *_trust() const;
    void _update();
    void _setPending(std::function<void()> send);

    ChatContext &_ctx;
    bool _keyChanged = false;
    std::function<void()> _pending;
};

} // namespace parlo
