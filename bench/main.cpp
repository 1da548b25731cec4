// SPDX-License-Identifier: GPL-3.0-or-later
#include "groups.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <iterator>

using namespace parlo::bench;

namespace parlo::bench {
void runCryptoBench(Report &report, const QStringList &args);
void runTransferBench(Report &report, const QStringList &args);
void runUiBench(Report &report, const QStringList &args);
} // namespace parlo::bench

// Groups are added here as their areas land.
static const Group groups[] = {
    {"crypto", "password derivation, 200 MiB seal and open, a 100-message history", runCryptoBench},
    {"transfer", "200 MiB through parlo-server against curl, and over the LAN against a socket copy",
     runTransferBench},
    {"ui",
     "the app's first frame and memory against a bare Qt Quick window, opening a chat, sending a file, a "
     "chat of pictures, a long chat and a long conversation list",
     runUiBench},
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The local servers the groups start are the ones built beside this program.
    if (qEnvironmentVariableIsEmpty("PARLO_BIN_DIR"))
        qputenv("PARLO_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    QStringList args = application.arguments().mid(1);
    const QString wanted = args.isEmpty() ? QString() : args.takeFirst();
    for (const Group &group : groups) {
        if (wanted == QLatin1String(group.name) && group.run) {
            // Caught here, so that the servers and folders a run made are cleaned up on the way.
            try {
                Report report;
                group.run(report, args);
                report.finish();
                return 0;
            } catch (const std::exception &e) {
                std::fprintf(stderr, "parlo-bench: %s\n", e.what());
                return 1;
            }
        }
    }
    std::fprintf(stderr, "usage: parlo-bench GROUP [ARGS]\ngroups:\n");
    for (const Group &group : groups)
        std::fprintf(stderr, "  %-10s %s\n", group.name, group.summary);
    return 2;
}
