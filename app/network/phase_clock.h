// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "utils/errors.h"

#include <QObject>
#include <QTimer>
#include <chrono>

namespace parlo {

struct TimeLimits {
    std::chrono::milliseconds connect{15'000};
    std::chrono::milliseconds send{120'000};
    std::chrono::milliseconds receive{120'000};
};

// The time limit of a transfer's current phase. Entering a phase, or entering the
// same one again on progress, restarts the clock, so the send and receive limits
// count time without progress and a large transfer on a slow line is not cut off.
class PhaseClock final : public QObject {
    Q_OBJECT
public:
    enum class Phase { Connecting, Sending, Receiving };

    explicit PhaseClock(TimeLimits limits, QObject *parent = nullptr);

    Phase phase() const { return _phase; }
    // Starts the connect limit.
    void start();
    void enter(Phase phase);
    void stop() { _timer.stop(); }

signals:
    // The time-out of the phase whose limit ran out.
    void expired(NetworkFailure::Kind kind);

private:
    void _expire();

    TimeLimits _limits;
    Phase _phase = Phase::Connecting;
    QTimer _timer;
};

} // namespace parlo
