// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_probe.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <cstdio>

namespace parlo::bench {

// A line such as "VmRSS:  81234 kB" gives 81234. Returns 0 when the file cannot be read or has no
// such line.
long long residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

void reportFirstFrame(QQuickWindow *window)
{
    // The single-shot connection fires only on the first swap. With the window as context, the
    // lambda goes away with the window. Exiting with 0 ends the event loop once both lines are
    // flushed.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::printf("frame\n");
            std::fflush(stdout);
            std::printf("rss %lld\n", residentKib());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
}

} // namespace parlo::bench
