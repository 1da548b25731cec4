// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace parlo {

// Folds a burst of requests for a reload into few reloads: the first request starts a
// short delay, every request until the delay ends joins it, and requests made while the
// reload runs make exactly one more after a further delay. So at most one reload is in
// flight and one pending, and the last request is always followed by a reload.
class ReloadCoalescer : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDelay{250};

    // `reload` handles its own failures: it never raises.
    explicit ReloadCoalescer(std::function<QCoro::Task<>()> reload,
                             std::chrono::milliseconds delay = defaultDelay, QObject *parent = nullptr);

    void request();
    // Drops the pending reload; one in flight runs on (it checks for itself whether it still applies).
    void cancel();

    bool idle() const { return !_running && !_timer.isActive(); }

private:
    QCoro::Task<> _run();

    std::function<QCoro::Task<>()> _reload;
    QTimer _timer;
    bool _running = false;
    bool _pending = false;
};

} // namespace parlo
