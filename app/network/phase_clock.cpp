// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/phase_clock.h"

namespace parlo {

PhaseClock::PhaseClock(TimeLimits limits, QObject *parent) : QObject(parent), _limits(limits)
{
    // Single-shot, so each limit fires at most once; every start() or enter() restarts the count
    // from zero and drops the one before.
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &PhaseClock::_expire);
}

void PhaseClock::start()
{
    _phase = Phase::Connecting;
    _timer.start(_limits.connect);
}

void PhaseClock::enter(Phase phase)
{
    _phase = phase;
    // Any phase but Sending, Connecting included, takes the receive limit here; only start() uses
    // the connect limit.
    _timer.start(phase == Phase::Sending ? _limits.send : _limits.receive);
}

void PhaseClock::_expire()
{
    switch (_phase) {
    case Phase::Connecting:
        emit expired(NetworkFailure::Kind::ConnectTimeout);
        break;
    case Phase::Sending:
        emit expired(NetworkFailure::Kind::SendTimeout);
        break;
    case Phase::Receiving:
        emit expired(NetworkFailure::Kind::ReceiveTimeout);
        break;
    }
}

} // namespace parlo
