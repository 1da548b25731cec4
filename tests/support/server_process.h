// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real parlo-server for a test: started on a free loopback port with a data
// folder of its own, stopped (SIGTERM) when the fixture goes away.

#include "test_paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <signal.h>

namespace parlo::test {

class ServerProcess {
public:
    // `dataDir` empty: a temporary folder removed with the fixture.
    explicit ServerProcess(QStringList inviteCodes = {}, QString dataDir = {})
        : _inviteCodes(std::move(inviteCodes)), _dataDir(std::move(dataDir))
    {
        if (_dataDir.isEmpty()) {
            _tempDir = std::make_unique<QTemporaryDir>();
            _dataDir = _tempDir->path();
        }
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // More command-line options (limits, time-outs) for the next start.
    void setOptions(QStringList options) { _options = std::move(options); }
    QString dataDir() const { return _dataDir; }

    // Starts the server and waits until it listens; false (with `error()`) when it does not.
    bool start(int timeoutMs = 15000) { return _start(0, timeoutMs); }

    // Stops the server and starts it again on the same port with the same data,
    // as clients see a server that went away for a while.
    bool restart(int timeoutMs = 15000) { return _start(_port, timeoutMs); }

    void stop()
    {
        if (!_process)
            return;
        if (_process->state() != QProcess::NotRunning) {
            _process->terminate();
            if (!_process->waitForFinished(10000))
                _process->kill();
            _process->waitForFinished(10000);
        }
        _exitCode = _process->exitStatus() == QProcess::NormalExit ? _process->exitCode() : -1;
        _process.reset();
    }

    // Ends the server at once (SIGKILL), as a crash or a power cut would.
    void kill()
    {
        if (_process) {
            _process->kill();
            _process->waitForFinished(10000);
        }
    }

    // Holds the server still (SIGSTOP) or lets it go on (SIGCONT): its replies wait meanwhile.
    void pause(bool paused) const
    {
        if (_process)
            ::kill(pid_t(_process->processId()), paused ? SIGSTOP : SIGCONT);
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port)); }
    QUrl wsUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(_port)); }
    // Invite codes the server printed at its last start.
    QStringList printedInvites() const { return _invites; }
    QString error() const { return _error; }
    // Everything the server wrote to standard error so far (its request log).
    QByteArray log() const
    {
        QFile file(_logDir.filePath(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Exit code of the last stop: -1 when the process crashed or was killed.
    int exitCode() const { return _exitCode; }

private:
    bool _start(quint16 port, int timeoutMs)
    {
        stop();
        _process = std::make_unique<QProcess>();
        _process->setProcessChannelMode(QProcess::SeparateChannels);
        _process->setStandardErrorFile(_logDir.filePath(QStringLiteral("server.log")), QIODevice::Append);
        QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                         QStringLiteral("--data"), _dataDir};
        for (const QString &code : _inviteCodes)
            args << QStringLiteral("--invite") << code;
        args << _options;
        _process->start(binDir() + QStringLiteral("/parlo-server"), args);
        _invites.clear();
        _port = 0;
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (!_process->canReadLine() && !_process->waitForReadyRead(int(deadline.remainingTime())))
                break;
            while (_process->canReadLine()) {
                const QString line = QString::fromUtf8(_process->readLine()).trimmed();
                if (line.startsWith(QLatin1String("listening ")))
                    _port = quint16(line.section(QLatin1Char(':'), -1).toUInt());
                else if (line.startsWith(QLatin1String("invite ")))
                    _invites << line.mid(7);
                else if (line == QLatin1String("ready"))
                    return _port != 0;
            }
        }
        _error = QStringLiteral("parlo-server did not start: ") + _process->errorString();
        stop();
        return false;
    }

    QStringList _inviteCodes;
    QStringList _options;
    QString _dataDir;
    std::unique_ptr<QTemporaryDir> _tempDir;
    QTemporaryDir _logDir;
    std::unique_ptr<QProcess> _process;
    QStringList _invites;
    quint16 _port = 0;
    QString _error;
    int _exitCode = 0;
};

} // namespace parlo::test
