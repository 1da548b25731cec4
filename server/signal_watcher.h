#pragma once

#include <QObject>

class QSocketNotifier;

namespace parlo {

// Turns SIGINT and SIGTERM into a quit of the event loop, so the server
// closes its database and sockets before it exits.
class SignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

private:
    static void _onSignal(int signal);

    QSocketNotifier *_notifier = nullptr;
};

} // namespace parlo
