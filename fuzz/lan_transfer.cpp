// One incoming LAN transfer over a real loopback connection: the bytes go
// through the receiver in pieces, and a header it accepts is read the way
// the file saver reads it.

#include "models/record_reader.h"
#include "pieces.h"
#include "services/lan_transfer_receiver.h"
#include "services/saved_file_names.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdlib>

namespace {

void readHeader(const nlohmann::json &header)
{
    try {
        const parlo::RecordReader fields(header);
        fields.requiredText("senderPub");
        fields.requiredText("encryptedFileKey");
        fields.requiredInteger("senderId");
        const auto name = parlo::safeFileName(fields.requiredText("fileName"));
        if (name &&
            (name->isEmpty() || name->contains(QLatin1Char('/')) || name->contains(QLatin1Char('\\'))))
            std::abort(); // a saved name must stay inside its folder
    } catch (const parlo::RecordFormatError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_lan_transfer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTcpServer server;
    if (!server.isListening() && !server.listen(QHostAddress::LocalHost))
        std::abort();

    parlo::LanLimits limits;
    limits.maxHeaderBytes = 1024;
    limits.maxBodyBytes = 4096;
    limits.maxBufferedBytes = 2 * (limits.maxHeaderBytes + limits.maxBodyBytes);
    const auto budget = std::make_shared<parlo::LanBufferBudget>(limits.maxBufferedBytes);

    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!sender.waitForConnected(5000) || !server.waitForNewConnection(5000))
        std::abort();
    auto *receiver = new parlo::LanTransferReceiver(server.nextPendingConnection(), limits, budget);
    QEventLoop loop;
    QObject::connect(receiver, &parlo::LanTransferReceiver::received, receiver,
                     [](const nlohmann::json &header, const QByteArray &body) {
                         if (body.size() > 4096)
                             std::abort(); // more than the cap was kept
                         readHeader(header);
                     });
    QObject::connect(receiver, &parlo::LanTransferReceiver::finished, &loop, &QEventLoop::quit);

    inPieces(data, size, [&](QByteArrayView piece) {
        sender.write(piece.data(), piece.size());
        sender.flush();
        return sender.state() == QAbstractSocket::ConnectedState;
    });
    sender.disconnectFromHost();
    QTimer::singleShot(5000, &loop, [] { std::abort(); }); // the receiver must finish
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
