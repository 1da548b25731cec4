// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QObject>
#include <memory>

class QTcpSocket;

namespace parlo {

// Streams a file into a socket in large pieces as the socket drains, so a
// big download never sits in memory whole. Lives as the socket's child.
class FileSender final : public QObject {
    Q_OBJECT
public:
    FileSender(std::unique_ptr<QFile> file, QTcpSocket &socket);

private:
    void _pump();

    std::unique_ptr<QFile> _file;
    QTcpSocket &_socket;
};

} // namespace parlo
