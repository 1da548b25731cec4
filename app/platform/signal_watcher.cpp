// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/signal_watcher.h"

#include <QSocketNotifier>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace parlo {

namespace {
// The handler may only write to a descriptor; the loop reads the other end.
int signalPipe[2] = {-1, -1};
} // namespace

SignalWatcher::SignalWatcher(QObject *parent) : QObject(parent)
{
    // The signal handler writes to one end of the pair and the notifier below reads the other end.
    // The pair lives in file-scope state shared with the static handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    _notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] {
        // The notifier is switched off on the first byte, so each watcher emits stopRequested at
        // most once; later signals only add bytes that are never read.
        _notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(signalPipe[1], &byte, 1);
        emit stopRequested();
    });
    struct sigaction action = {};
    action.sa_handler = &SignalWatcher::_onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by the signal are restarted instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

SignalWatcher::~SignalWatcher()
{
    // The default handlers return before the descriptors close, so a later signal ends the process
    // instead of writing to a closed socket.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
}

void SignalWatcher::_onSignal(int)
{
    const char byte = 1;
    // write is async-signal-safe, so the handler does nothing else. The value of the byte is never
    // read.
    [[maybe_unused]] const auto n = ::write(signalPipe[0], &byte, 1);
}

} // namespace parlo
