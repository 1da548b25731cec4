// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "server_process.h"
#include "signed_in_client.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <vector>

namespace parlo::test {

// A parlo-server filled the way clients fill it, for pictures of the signed-in screens:
// "xiaolin" with friends of Latin and Chinese names, a conversation with another of
// xiaolin's devices, and a chat with Alice holding a long text, a burn-after-read text
// of xiaolin's own, a recalled message, and pictures and files of both, and a chat with
// Marco longer than one page. xiaolin has a nickname, a picture, a named computer with
// files and pictures saved on it, and two invite codes left to share.
class SeededServer {
public:
    SeededServer();
    ~SeededServer();

    // Raises when the server does not start or a request fails.
    void fill();

    QUrl url() const { return _server.baseUrl(); }
    // Holds the server's answers back (SIGSTOP), or lets them go.
    void hold(bool held) const { _server.pause(held); }
    // xiaolin's preferences on this computer: the stored session and device.
    QString preferences() const { return _me->preferencesFolder(); }
    SessionData mySession() const { return _me->session; }
    SessionData aliceSession() const { return _alice->session; }
    SessionData newcomerSession() const { return _newcomer->session; }
    qint64 aliceId() const { return _alice->id(); }
    QString alicePublicKey() const { return _alice->publicKey(); }

private:
    void _fillSaveFolders();

    ServerProcess _server;
    QTemporaryDir _saved;
    std::unique_ptr<SignedInClient> _me;
    std::unique_ptr<SignedInClient> _myLaptop;
    std::unique_ptr<SignedInClient> _myDesktop;
    std::unique_ptr<SignedInClient> _newcomer;
    std::unique_ptr<SignedInClient> _alice;
    std::vector<std::unique_ptr<SignedInClient>> _others;
};

} // namespace parlo::test
