// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "multipart_reader.h"
#include "reply.h"
#include "request_head.h"
#include "upload_gate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryFile>
#include <memory>
#include <optional>

class QTcpSocket;

namespace parlo {

class Router;

// Receives one upload request on its socket: checks the token and size from
// the head, streams the "file" part to a staging file, hands it to the route
// and answers. A refused body is still read to its end before the answer, so
// the client is not cut off while it sends.
class UploadReceiver final : public QObject {
    Q_OBJECT
public:
    UploadReceiver(QTcpSocket &socket, RequestHead head, qint64 maxSize, UploadGate::Route::StoreFn store,
                   const Router &router, const QDir &staging);

private:
    void _start(const Router &router, const QDir &staging);
    // Checks the token and the form, opens the staging file; raises a refusal.
    void _prepare(const Router &router, const QDir &staging);
    void _read();
    void _finish(const Reply &reply);

    QTcpSocket &_socket;
    RequestHead _head;
    qint64 _maxSize;
    UploadGate::Route::StoreFn _store;
    QElapsedTimer _timer;
    qint64 _userId = 0;
    qint64 _remaining = 0;
    QTemporaryFile _content;
    std::unique_ptr<MultipartReader> _reader;
    std::optional<Reply> _refusal;
    bool _answered = false;
};

} // namespace parlo
