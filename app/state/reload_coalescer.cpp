// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/reload_coalescer.h"

#include <QPointer>

namespace parlo {

ReloadCoalescer::ReloadCoalescer(std::function<QCoro::Task<>()> reload, std::chrono::milliseconds delay,
                                 QObject *parent)
    : QObject(parent), _reload(std::move(reload))
{
    _timer.setSingleShot(true);
    _timer.setInterval(delay);
    connect(&_timer, &QTimer::timeout, this, &ReloadCoalescer::_run);
}

void ReloadCoalescer::request()
{
    if (_running)
        _pending = true;
    else if (!_timer.isActive())
        _timer.start();
}

void ReloadCoalescer::cancel()
{
    _timer.stop();
    _pending = false;
}

QCoro::Task<> ReloadCoalescer::_run()
{
    const QPointer<ReloadCoalescer> self(this);
    _running = true;
    co_await _reload();
    if (!self)
        co_return;
    _running = false;
    if (std::exchange(_pending, false))
        _timer.start();
}

} // namespace parlo
