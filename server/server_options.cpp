// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_options.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

namespace parlo {

namespace {

[[noreturn]] void fail(const QCommandLineParser &parser, const char *message)
{
    // The message comes first, then the full help text, and the process exits with status 2.
    std::fprintf(stderr, "parlo-server: %s\n\n%s", message, parser.helpText().toLocal8Bit().constData());
    std::exit(2);
}

} // namespace

ServerOptions parseServerOptions(const QStringList &arguments)
{
    // The limit defaults feed the option defaults, so the help shows the same values that apply
    // when an option is left out.
    const ConnectionLimits defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Parlo development and test server"));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port (port 0: any free)."),
                                    QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8787"));
    const QCommandLineOption data(
        QStringLiteral("data"), QStringLiteral("Folder for the database and files."), QStringLiteral("dir"));
    const QCommandLineOption invite(QStringLiteral("invite"),
                                    QStringLiteral("An invite code to accept (repeatable)."),
                                    QStringLiteral("code"));
    const QCommandLineOption headTimeout(
        QStringLiteral("head-timeout"), QStringLiteral("Seconds a client has to send a request's headers."),
        QStringLiteral("seconds"), QString::number(defaults.headTimeoutSeconds));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout"), QStringLiteral("Seconds an HTTP connection may stay silent."),
        QStringLiteral("seconds"), QString::number(defaults.idleTimeoutSeconds));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"), QStringLiteral("Open connections at most, WebSockets included."),
        QStringLiteral("count"), QString::number(defaults.maxConnections));
    const QCommandLineOption maxPerAddress(QStringLiteral("max-connections-per-address"),
                                           QStringLiteral("Open connections at most from one address."),
                                           QStringLiteral("count"),
                                           QString::number(defaults.maxConnectionsPerAddress));
    parser.addOptions({listen, data, invite, headTimeout, idleTimeout, maxConnections, maxPerAddress});
    // process itself handles --help and unknown options, printing a message and exiting.
    parser.process(arguments);

    ServerOptions options;
    const QString hostPort = parser.value(listen);
    // The last colon is the split point, so "[::1]:8787" gives the host "[::1]" and the port 8787;
    // the brackets are stripped below.
    const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    // Without a colon, portOk stays false, and the --listen check below fails.
    const uint port = colon < 0 ? 0 : hostPort.mid(colon + 1).toUInt(&portOk);
    QString host = colon < 0 ? QString() : hostPort.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // QHostAddress accepts only a literal address; a host name such as "localhost" gives a null
    // address and fails.
    options.address = QHostAddress(host);
    options.port = quint16(port);
    options.dataDir = parser.value(data);
    options.inviteCodes = parser.values(invite);
    // The value must parse as an int of at least 1: "0", "-3" or "ten" each end the process.
    const auto positive = [&](const QCommandLineOption &option, int &value) {
        bool ok = false;
        value = parser.value(option).toInt(&ok);
        if (!ok || value < 1)
            fail(parser, "limits and time-outs must be positive whole numbers");
    };
    positive(headTimeout, options.limits.headTimeoutSeconds);
    positive(idleTimeout, options.limits.idleTimeoutSeconds);
    positive(maxConnections, options.limits.maxConnections);
    positive(maxPerAddress, options.limits.maxConnectionsPerAddress);
    // Limits are checked before --listen, so a bad limit is reported first; port 0 passes and
    // means any free port.
    if (!portOk || port > 65535 || options.address.isNull())
        fail(parser, "--listen needs host:port, e.g. 127.0.0.1:8787");
    if (options.dataDir.isEmpty())
        fail(parser, "--data DIR is required");
    return options;
}

} // namespace parlo
