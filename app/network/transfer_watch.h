// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/phase_clock.h"

#include <QObject>
#include <optional>

class QNetworkReply;

namespace parlo {

// Enforces the connect, send and receive time limits on one reply. The
// transport has a single transfer time-out, so the phase is read from the
// reply's signals.
class TransferWatch final : public QObject {
    Q_OBJECT
public:
    // How the receive limit counts: from the first sign of the answer to its end, or
    // anew on each arrival, so a large body on a slow line is not cut off.
    enum class Receive { Whole, Idle };

    TransferWatch(QNetworkReply *reply, TimeLimits limits, bool sendsBody, Receive receive);

    // The limit that ran out and aborted the reply, if any.
    std::optional<NetworkFailure::Kind> expired() const { return _expired; }

private:
    using Phase = PhaseClock::Phase;

    void _connected();
    void _sent(qint64 sent, qint64 total);
    void _receiving();
    void _expire(NetworkFailure::Kind kind);

    QNetworkReply *_reply;
    bool _sendsBody;
    Receive _receive;
    PhaseClock _clock;
    std::optional<NetworkFailure::Kind> _expired;
};

} // namespace parlo
