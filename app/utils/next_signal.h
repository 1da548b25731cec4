// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <coroutine>

namespace parlo {

// Waits for the next emission of a signal without arguments, and resumes the waiting
// coroutine straight from it, once. QCoro's signal awaiter resumes through a queued call,
// which a signal fired twice queues twice and which may run after the waiting frame has
// gone on; here nothing is left behind once the wait is over.
template <typename Sender> class NextSignal {
public:
    NextSignal(Sender *sender, void (Sender::*signal)()) : _sender(sender), _signal(signal) {}
    // Moved only before the wait begins.
    NextSignal(NextSignal &&) noexcept = default;
    NextSignal &operator=(NextSignal &&) = delete;
    ~NextSignal() { QObject::disconnect(_connection); }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        _connection = QObject::connect(_sender, _signal, _sender, [this, waiting] {
            QObject::disconnect(_connection);
            waiting.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    Sender *_sender;
    void (Sender::*_signal)();
    QMetaObject::Connection _connection;
};

} // namespace parlo
