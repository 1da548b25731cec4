// SPDX-License-Identifier: GPL-3.0-or-later
// One incoming LAN transfer through the receiver and a real socket, in pieces: slow, but it
// covers what lan_transfer_reader does not, the answer written back, the handing out of
// a transfer at its header and the end of the stream.

#include "lan_checks.h"
#include "pieces.h"
#include "services/lan_transfer_receiver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_lan_transfer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    parlo::LanLimits limits;
    limits.maxHeaderBytes = 1024;
    limits.maxBodyBytes = 4096;

    {
        // A connected pair of stream sockets stands in for the network, the
        // receiver's end behind a QTcpSocket as a listening server would hand it.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            std::abort();
        auto *socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(ends[0]))
            std::abort();
        auto *receiver = new parlo::LanTransferReceiver(socket, limits, receiverKeyProof());
        QEventLoop loop;
        QObject::connect(receiver, &parlo::LanTransferReceiver::received, receiver,
                         // The body is left unread, so the transfer is dropped at once: awaiting it
                         // here would take a coroutine, which clang with the fuzzer's
                         // instrumentation cannot build. The reader's own target covers the body.
                         [](const parlo::LanReceipt &receipt) { readHeader(receipt.header); });
        bool finished = false;
        QObject::connect(receiver, &parlo::LanTransferReceiver::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });

        const int sender = ends[1];
        inPieces(data, size, [&](QByteArrayView piece) {
            QCoreApplication::processEvents();
            return ::send(sender, piece.data(), size_t(piece.size()), MSG_NOSIGNAL) == piece.size();
        });
        ::close(sender);
        // A timer of this scope, not a single shot: that would be freed in the next run,
        // and a run that frees less than it took makes the fuzzer look for leaks every time.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] { std::abort(); }); // the receiver must finish
        deadline.start(5000);
        if (!finished)
            loop.exec();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
