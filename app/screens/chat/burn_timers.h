// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/chat/chat_context.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace parlo {

// The received burn-after-read texts of an open chat: hidden until opened, then
// burned on the server and dropped from the list five seconds later. One timer
// per opened message; closing cancels them all, so nothing opened then is burned
// and it shows hidden again in the next view.
class BurnTimers : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr std::chrono::seconds burnDelay{5};

    explicit BurnTimers(ChatContext &context, QObject *parent = nullptr);

    // Below 1 shortens the delay (tests).
    void setTimeScale(double scale) { _timeScale = scale; }
    bool hasTimer(qint64 messageId) const { return _timers.contains(messageId); }
    qsizetype timerCount() const { return _timers.size(); }

    Q_INVOKABLE void reveal(double messageId) { revealMessage(qint64(messageId)); }
    // Shows the text and starts its timer; decrypts it first when that has not happened yet.
    QCoro::Task<> revealMessage(qint64 messageId);
    // Destroys the message on the server, then drops it here. A failure keeps the
    // text shown without a new timer.
    QCoro::Task<> burnMessage(qint64 messageId);
    void close();

signals:
    void toast(const QString &message);

private:
    void _start(qint64 messageId);
    void _cancel(qint64 messageId);
    static bool _gone(const QPointer<BurnTimers> &self) { return !self || !self->_ctx.open; }

    ChatContext &_ctx;
    QHash<qint64, QTimer *> _timers;
    double _timeScale = 1.0;
};

} // namespace parlo
