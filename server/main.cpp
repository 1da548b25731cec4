// SPDX-License-Identifier: GPL-3.0-or-later
// parlo-server --listen HOST:PORT --data DIR [--invite CODE]... [limits, see --help]
//
// The development and test server of the Parlo client: REST under /api and
// the event WebSocket at /ws, an SQLite database and uploaded files in DIR.
//
// Standard output, flushed as soon as the server listens, one item a line:
//   listening HOST:PORT   the address it got (PORT is the real one for port 0)
//   invite CODE           each unused invite code issued by the server itself
//   ready                 nothing more follows
// Standard error: one line per request, "METHOD PATH STATUS Nms".
// SIGINT and SIGTERM stop it cleanly; exit code 1 when it cannot start.

#include "parlo_server.h"
#include "platform/signal_watcher.h"
#include "server_options.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_UNIX
    // Everything the server writes (database, its journals, files, avatars) is owner-only.
    ::umask(077);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parlo-server"));
    const parlo::ServerOptions options = parlo::parseServerOptions(QCoreApplication::arguments());

    try {
        parlo::SignalWatcher signalWatcher;
        QObject::connect(&signalWatcher, &parlo::SignalWatcher::stopRequested, &app, &QCoreApplication::quit);
        parlo::ParloServer server(options.dataDir, options.limits);
        const QStringList invites = server.inviteCodes().prepareOperatorCodes(options.inviteCodes);
        const quint16 port = server.listen(options.address, options.port);
        if (port == 0) {
            std::fprintf(stderr, "parlo-server: cannot listen on %s:%u\n",
                         options.address.toString().toLocal8Bit().constData(), unsigned(options.port));
            return 1;
        }
        std::printf("listening %s:%u\n", options.address.toString().toLocal8Bit().constData(),
                    unsigned(port));
        for (const QString &code : invites)
            std::printf("invite %s\n", code.toUtf8().constData());
        std::printf("ready\n");
        std::fflush(stdout);
        return QCoreApplication::exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "parlo-server: %s\n", error.what());
        return 1;
    }
}
