// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHttpServerResponder>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

class QTcpSocket;

namespace parlo {

class ApiError;

// What a handler answers: an envelope, raw bytes, or a file streamed from disk.
class Reply final {
public:
    using Status = QHttpServerResponder::StatusCode;

    static Reply data(const nlohmann::json &data);
    static Reply failure(const ApiError &error);
    static Reply bytes(QByteArray body, QByteArray contentType);
    static Reply file(QString path, QByteArray contentType);
    // The file from byte `from` to its end (206), or 416 when it has no byte there.
    static Reply fileFrom(QString path, QByteArray contentType, qint64 from);
    // Runs a handler and turns what it raises into a failure envelope.
    static Reply guarded(const std::function<Reply()> &handler);

    // Writes the response and returns the status that went out. Every
    // response closes its connection, so each request arrives on a fresh one
    // and uploads always meet the upload gate.
    Status send(QTcpSocket &socket) const;

private:
    static void _writeHead(QTcpSocket &socket, Status status, const QByteArray &contentType, qint64 length,
                           const QByteArray &contentRange = {});

    Status _status = Status::Ok;
    QByteArray _contentType;
    QByteArray _body;
    QString _filePath;
    qint64 _from = -1; // none: the whole file
};

} // namespace parlo
