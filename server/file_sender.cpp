// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_sender.h"

#include <QTcpSocket>

namespace parlo {

namespace {
constexpr qint64 piece = 256 * 1024;
constexpr qint64 queued = 4 * piece;
} // namespace

FileSender::FileSender(std::unique_ptr<QFile> file, QTcpSocket &socket)
    : QObject(&socket), _file(std::move(file)), _socket(socket)
{
    connect(&_socket, &QTcpSocket::bytesWritten, this, &FileSender::_pump);
    _pump();
}

void FileSender::_pump()
{
    while (_socket.bytesToWrite() < queued && !_file->atEnd()) {
        const QByteArray bytes = _file->read(piece);
        if (bytes.isEmpty()) {
            // The file cannot be read to its end; the short body tells the client.
            _socket.abort();
            return;
        }
        _socket.write(bytes);
    }
    if (_file->atEnd()) {
        _socket.disconnectFromHost();
        deleteLater();
    }
}

} // namespace parlo
