// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace parlo {

// Turns SIGINT and SIGTERM into a signal on the event loop, so a program can close
// its files and sockets before it exits (POSIX only).
class SignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

signals:
    void stopRequested();

private:
    static void _onSignal(int signal);

    QSocketNotifier *_notifier = nullptr;
};

} // namespace parlo
