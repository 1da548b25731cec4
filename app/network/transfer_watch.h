#pragma once

#include "utils/errors.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

class QNetworkReply;

namespace parlo {

struct TimeLimits {
    std::chrono::milliseconds connect{15'000};
    std::chrono::milliseconds send{120'000};
    std::chrono::milliseconds receive{120'000};
};

// Enforces the connect, send and receive time limits on one reply. The
// transport has a single transfer time-out, so the phase is read from the
// reply's signals; the send and receive limits count time without progress,
// so a large transfer on a slow line is not cut off.
class TransferWatch final : public QObject {
    Q_OBJECT
public:
    TransferWatch(QNetworkReply *reply, TimeLimits limits, bool sendsBody);

    // The limit that ran out and aborted the reply, if any.
    std::optional<NetworkFailure::Kind> expired() const { return _expired; }

private:
    enum class Phase { Connecting, Sending, Receiving };

    void _connected();
    void _sent(qint64 sent, qint64 total);
    void _enter(Phase phase);
    void _expire();

    QNetworkReply *_reply;
    TimeLimits _limits;
    bool _sendsBody;
    Phase _phase = Phase::Connecting;
    QTimer _timer;
    std::optional<NetworkFailure::Kind> _expired;
};

} // namespace parlo
