// SPDX-License-Identifier: GPL-3.0-or-later
#include "buffered_lan_body.h"
#include "coro_test.h"
#include "models/file_metadata.h"
#include "server_process.h"
#include "services/file_sending.h"
#include "services/file_streams.h"
#include "services/lan_file_saver.h"
#include "services/lan_key_proof.h"
#include "services/lan_service.h"
#include "signed_in_client.h"
#include "test_files.h"
#include "utils/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace parlo;
using namespace parlo::test;

namespace {

// Each service made by _lan broadcasts its announcements to this loopback broadcast address on a
// UDP port the test picks, so discovery stays on this machine.
const QHostAddress loopbackBroadcast(QStringLiteral("127.255.255.255"));

// Binding to port 0 lets the system pick a free port, and the probe closes on return so the port
// can be bound again. Callers use the number to give a service a UDP port of its own, so
// announcements meant for one service reach no other.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

// A compact dump holds no line feed, so the appended '\n' is the only one and marks where the
// header ends for the receiver. Ordered JSON keeps the keys in the order they were inserted.
QByteArray line(const nlohmann::ordered_json &header)
{
    return QByteArray::fromStdString(header.dump()) + '\n';
}

// One transfer's worth: the sealed file and its header, as the sending chat view builds them.
struct Transfer {
    nlohmann::ordered_json header;
    QByteArray encrypted;

    // The header line followed directly by the sealed body, with no key challenge before it; this
    // is what _sendRaw writes to a transfer port.
    QByteArray bytes() const { return line(header) + encrypted; }
    // The same header and body as a receipt, for handing to a LanFileSaver directly without any
    // network.
    LanReceipt receipt() const { return bufferedReceipt(header, encrypted); }
};

// A connection from a loopback address of its own choosing, as another host of the network.
std::unique_ptr<QTcpSocket> connectFrom(const QString &source, quint16 port)
{
    // Binding the socket to a source address before connecting makes the receiver see that address
    // as the peer, so limits kept per host can be tested from one machine. The connect result is
    // not checked here; callers look at the socket state.
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(source));
    socket->connectToHost(QHostAddress::LocalHost, port);
    socket->waitForConnected(5000);
    return socket;
}

// Writes one byte of `bytes` every `interval` for as long as the connection stands.
void trickle(QTcpSocket *socket, QByteArray bytes, std::chrono::milliseconds interval)
{
    // The timer is a child of the socket, so it is deleted with it. The lambda's mutable `sent`
    // counter advances one byte per tick; once every byte is written, further ticks write nothing.
    auto *timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, bytes, sent = qsizetype(0)]() mutable {
        if (sent < bytes.size())
            socket->write(bytes.mid(sent++, 1));
    });
    timer->start(interval);
}

// Someone on the network who announces a friend's user id and listens where the friend
// should: it keeps what it is sent, and answers a key challenge as `answer` says.
class Impostor {
public:
    // Silent never answers, WrongProof answers with a well-formed key-proof line holding a made-up
    // proof, and RelayedFromTheFriend passes the challenge on to the real friend and returns its
    // reply.
    enum class Answer { Silent, WrongProof, RelayedFromTheFriend };

    Impostor(Answer answer, quint16 friendPort) : _answer(answer), _friendPort(friendPort)
    {
        // Listens on a port the system picks. Every accepted connection feeds _read, and the loop
        // drains all pending connections from one signal.
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { _read(socket); });
        });
    }

    quint16 port() const { return _server.serverPort(); }
    // Everything read from every connection, in one shared buffer that the test inspects
    // afterwards.
    QByteArray received;

private:
    // The first complete line is the sender's key challenge. Only the first one seen across all
    // connections is answered, because _answered is never reset.
    void _read(QTcpSocket *socket)
    {
        received += socket->readAll();
        if (_answered || !received.contains('\n'))
            return;
        _answered = true;
        if (_answer == Answer::WrongProof) {
            socket->write(
                R"({"type":"parlo_key_proof","proof":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="})"
                "\n");
        } else if (_answer == Answer::RelayedFromTheFriend) {
            // The friend's own proof, for the challenge passed on to it.
            _relay = std::make_unique<QTcpSocket>();
            // The friend computes its answer for its own local address and port, not this
            // impostor's, and the test expects the sender to refuse the direct transfer in this
            // case too.
            _relay->connectToHost(QHostAddress::LocalHost, _friendPort);
            // Only the challenge line, including its line feed, is forwarded. Anything after it
            // stays here, so the friend never receives a header.
            _relay->write(received.left(received.indexOf('\n') + 1));
            // The client socket is the context object, so the forwarding stops once that socket is
            // destroyed.
            QObject::connect(_relay.get(), &QTcpSocket::readyRead, socket,
                             [this, socket] { socket->write(_relay->readAll()); });
        }
    }

    Answer _answer;
    quint16 _friendPort;
    QTcpServer _server;
    // Kept alive for as long as the impostor exists, so the friend's reply can still arrive and be
    // forwarded.
    std::unique_ptr<QTcpSocket> _relay;
    bool _answered = false;
};

// The friend's computer, proving the friend's key as ours does, and then failing the
// transfer as `fault` says.
class FailingPeer {
public:
    enum class Fault {
        // Once the challenge is answered, _read stops reading, so the sender's writes pile up
        // until the buffers are full.
        Freezes,     // stops reading, as a stopped process does
        // Aborts the connection after more than 1 MiB has arrived, so the header has been read and
        // part of the body.
        Vanishes,    // gone in the middle of the body
        // Reads the whole body, then closes gracefully without ever writing a saved line.
        SaysNothing, // takes the whole body and closes without the save's word
    };

    // The proof is built from the friend's real id and key pair, so its answer passes the sender's
    // check and the failure comes only later, in the transfer itself.
    FailingPeer(Fault fault, const SignedInClient &friend_)
        : _fault(fault), _proof(friend_.id(), friend_.session.keyPair)
    {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                // The 64 KiB cap on Qt's read buffer matters when Freezes stops reading. The
                // socket then stops draining the system buffer, back-pressure reaches the sender,
                // and the sender's stall timeout can fire.
                socket->setReadBufferSize(64 * 1024);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { _read(socket); });
            }
        });
    }

    quint16 port() const { return _server.serverPort(); }

private:
    void _read(QTcpSocket *socket)
    {
        // For Freezes, nothing after the answered challenge is ever read.
        if (_fault == Fault::Freezes && _answered)
            return; // what arrives stays in the buffers until they are full
        _received += socket->readAll();
        // The first line is the challenge. It is parsed and answered for this connection's local
        // address and port, as the real friend would answer.
        if (!_answered && _received.contains('\n')) {
            _answered = true;
            const nlohmann::json challenge =
                nlohmann::json::parse(_received.left(_received.indexOf('\n')).toStdString());
            socket->write(*_proof.answer(challenge, socket->localAddress(), socket->localPort()));
        }
        if (_fault == Fault::Vanishes && _received.size() > 1024 * 1024)
            socket->abort();
        else if (_fault == Fault::SaysNothing && _received.count('\n') >= 2 && socket->bytesAvailable() == 0)
            _closeWhenDone(socket);
    }

    // The header's announced size says when the body is whole.
    void _closeWhenDone(QTcpSocket *socket)
    {
        // Layout is challenge line, header line, body. For example, with the challenge ending at
        // index 99 and the header ending at index 199, body bytes = size − 199 − 1.
        const qsizetype headerStart = _received.indexOf('\n') + 1;
        const qsizetype headerEnd = _received.indexOf('\n', headerStart);
        const nlohmann::json header =
            nlohmann::json::parse(_received.mid(headerStart, headerEnd - headerStart).toStdString());
        // The body is treated as whole when its length equals the header's size plus 28. For the
        // 24 MiB + 3 byte test file, size is 25165827, so the peer closes at 25165855 body bytes.
        if (_received.size() - headerEnd - 1 == header["size"].get<qint64>() + 28)
            socket->disconnectFromHost();
    }

    Fault _fault;
    LanKeyProof _proof;
    QTcpServer _server;
    QByteArray _received;
    bool _answered = false;
};

} // namespace

// Registers the optional enums so they can serve as QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<Impostor::Answer>)
Q_DECLARE_METATYPE(std::optional<FailingPeer::Fault>)

class LanTransferTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerProcess> _server;
    // Each account is registered with its own invite code. Alice adds Bob as a friend in
    // initTestCase; Carol is a friend of neither.
    std::unique_ptr<SignedInClient> _alice, _bob, _carol;
    // The UDP port shared by the three long-lived services, so they discover one another.
    quint16 _port = 0;
    std::unique_ptr<LanService> _aliceLan, _bobLan, _carolLan;
    // Saves what reaches Bob's handler. Its downloads and documents fallback folders are left
    // empty.
    std::unique_ptr<LanFileSaver> _bobSaver;
    QTemporaryDir _inbox;
    // Counts the receipts that reached Bob's handler, whether or not the save then succeeded.
    int _handled = 0;
    std::optional<QString> _savedPath;
    bool _saveFailed = false;
    bool _cut = false; // the body ended short
    QString _saveError;
    QString _fileDir; // where Bob saves; his inbox unless a test says otherwise
    // 70003 bytes: small enough for Bob's 256 KiB body limit, yet larger than a single small
    // write.
    const QByteArray _file = QByteArray(70000, 'p') + "end";

    std::unique_ptr<SignedInClient> _account(const QString &name, const QString &invite)
    {
        auto client = std::make_unique<SignedInClient>(_server->baseUrl());
        client->registerAccount(name, invite);
        return client;
    }

    std::unique_ptr<LanService> _lan(SignedInClient &client, quint16 port, LanLimits limits = {})
    {
        auto lan = std::make_unique<LanService>(client.api, client.id(), client.session.keyPair,
                                                LanEndpoint{loopbackBroadcast, port}, limits);
        await(lan->start());
        return lan;
    }

    // The file is always sealed for Bob, whoever the sender is. claimedPub and claimedId forge the
    // header: for example _sealed(*_carol, "ok.txt", {}, aliceId) gives a header with Alice's id
    // and Carol's key.
    Transfer _sealed(SignedInClient &sender, const QString &fileName, const QString &claimedPub = {},
                     std::optional<qint64> claimedId = {})
    {
        const FileEncryptResult sealed = await(sender.files().encryptFile(_file, _bob->publicKey()));
        const nlohmann::ordered_json header = lanTransferHeader(
            claimedId.value_or(sender.id()), claimedPub.isEmpty() ? sender.publicKey() : claimedPub, fileName,
            _file.size(), sealed.encryptedFileKey);
        return {header, sealed.encrypted};
    }

    // Records how one save ended. LanTransferCut is caught first, so a body cut short sets _cut
    // and leaves _saveError empty; any other error is kept as its friendly message.
    QCoro::Task<> _keep(QCoro::Task<QString> saving)
    {
        try {
            _savedPath = co_await std::move(saving);
        } catch (const LanTransferCut &) {
            _saveFailed = true;
            _cut = true;
        } catch (const std::exception &e) {
            _saveFailed = true;
            _saveError = friendlyError(e);
        }
    }

    // Starts the save into _fileDir without waiting for it. Tests poll _savedPath and _saveFailed
    // to learn the outcome.
    void _onFile(LanReceipt receipt)
    {
        ++_handled;
        _keep(_bobSaver->save(std::move(receipt), _fileDir));
    }

    // Sends raw bytes to a transfer port (Bob's by default) and waits until the receiver
    // has closed the connection.
    void _sendRaw(const QByteArray &bytes, quint16 port = 0)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port ? port : _bobLan->tcpPort());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 10000);
    }

    // Clears the files and every per-transfer flag, and points _fileDir back at the inbox. Runs
    // before every test row through init, and mid-test when one test checks two transfers.
    void _resetInbox()
    {
        for (const QString &name : filesIn(_inbox.path()))
            QFile::remove(_inbox.filePath(name));
        _handled = 0;
        _savedPath.reset();
        _saveFailed = false;
        _cut = false;
        _saveError.clear();
        _fileDir = _inbox.path();
    }

private slots:
    void initTestCase()
    {
        // Starts the server with three invite codes, one for each account registered below.
        _server = std::make_unique<ServerProcess>(QStringList{"L1", "L2", "L3"});
        QVERIFY2(_server->start(), qPrintable(_server->error()));
        _alice = _account("alice", "L1");
        _bob = _account("bob", "L2");
        _carol = _account("carol", "L3");
        await(_alice->messaging().addFriend("bob"));

        // Only Bob gets the small limits, so the abuse tests sent to his port hit them. Examples:
        // a 5001-byte header exceeds 1024, and 300 KiB exceeds 256 KiB. One byte every 50 ms is 10
        // bytes per 500 ms window, below the minimum of 1024.
        _port = freeUdpPort();
        LanLimits small;
        small.maxHeaderBytes = 1024;
        small.maxBodyBytes = 256 * 1024;
        small.headerTimeout = std::chrono::milliseconds(1500);
        small.paceWindow = std::chrono::milliseconds(500);
        small.minBytesPerWindow = 1024;
        _aliceLan = _lan(*_alice, _port);
        _bobLan = _lan(*_bob, _port, small);
        _carolLan = _lan(*_carol, _port);
        _bobSaver =
            std::make_unique<LanFileSaver>(_bob->api, _bob->crypto, _bob->session, QString(), QString());
        // Every receipt Bob's shared service accepts goes through _onFile.
        _bobLan->setFileHandler([this](LanReceipt receipt) { _onFile(std::move(receipt)); });
    }

    void init() { _resetInbox(); }

    void discovery()
    {
        // Waits until each side has discovered the other.
        QTRY_VERIFY_WITH_TIMEOUT(_aliceLan->peerFor(_bob->id()) && _bobLan->peerFor(_alice->id()), 10000);
        // Alice's record for Bob carries the TCP port Bob's service listens on.
        QCOMPARE(_aliceLan->peerFor(_bob->id())->tcpPort, _bobLan->tcpPort());
        // A few more rounds: own announcements and strangers never enter the table.
        QTest::qWait(3500);
        QVERIFY(!_aliceLan->peerFor(_alice->id()));
        QVERIFY(!_aliceLan->peerFor(_carol->id()));
        QVERIFY(!_carolLan->peerFor(_alice->id()));
    }

    void transferLandsUnderFreeName()
    {
        // The header has a fixed key order in compact form; this pins down the exact bytes that
        // the other tests build with lanTransferHeader.
        QCOMPARE(
            lanTransferHeader(7, "cHVi", "a.txt", 3, "a2V5").dump(),
            R"({"senderId":7,"senderPub":"cHVi","fileName":"a.txt","size":3,"encryptedFileKey":"a2V5"})");

        // An existing photo.jpg forces the save to choose a free name.
        QFile existing(_inbox.filePath("photo.jpg"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("older");
        existing.close();

        const Transfer transfer = _sealed(*_alice, "photo.jpg");
        // Relies on discovery, run earlier in declaration order, having filled Alice's peer table.
        const std::optional<LanPeer> bob = _aliceLan->peerFor(_bob->id());
        QVERIFY(bob);
        await(_aliceLan->sendFile(*bob, transfer.header, std::make_unique<BufferSource>(transfer.encrypted)));
        QTRY_VERIFY(_savedPath || _saveFailed);
        // The new file gets "(1)" before the extension, and the older file is left untouched.
        QCOMPARE(_savedPath, _inbox.filePath("photo(1).jpg"));
        QCOMPARE(readFile(*_savedPath), _file);
        QCOMPARE(readFile(_inbox.filePath("photo.jpg")), QByteArray("older"));
    }

    void folderPartsAreCut_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("parent steps") << "../../outside.txt";
        QTest::newRow("windows path") << "C:\\Users\\x\\..\\outside.txt";
    }

    void folderPartsAreCut()
    {
        QFETCH(QString, fileName);
        _sendRaw(_sealed(*_alice, fileName).bytes());
        QTRY_VERIFY(_savedPath || _saveFailed);
        // Only the last name component survives, whether the separators are '/' or '\\'.
        QCOMPARE(_savedPath, _inbox.filePath("outside.txt"));
        QCOMPARE(filesIn(_inbox.path()), QStringList{"outside.txt"});
    }

    void abuseWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("reachesHandler");
        const Transfer good = _sealed(*_alice, "ok.txt");
        // The rows marked false are rejected before any receipt is made. The rows marked true
        // reach the handler, but their saves must fail or be cut.
        QTest::newRow("no line feed") << QByteArray(900, 'x') << false;
        // 5001 bytes before the line feed, over Bob's 1024-byte header limit.
        QTest::newRow("header line too long") << QByteArray(5000, 'x') + '\n' << false;
        QTest::newRow("header not an object") << QByteArray("[1,2]\n") + good.encrypted << false;
        QTest::newRow("header not UTF-8")
            << QByteArray("{\"fileName\":\"\xff\"}\n") + good.encrypted << false;
        // A body of 300 KiB, over Bob's 256 KiB body limit.
        QTest::newRow("oversize stream") << line(good.header) + QByteArray(300 * 1024, 'z') << true;
        QTest::newRow("header only") << line(good.header) << true;
        QTest::newRow("truncated body") << line(good.header) + good.encrypted.left(1000) << true;
        QTest::newRow("header missing key")
            << line(nlohmann::ordered_json{{"senderId", _alice->id()}}) + good.encrypted << true;
        // The header claims Alice's id but carries Carol's key, and the body is sealed by Carol.
        QTest::newRow("wrong senderPub")
            << _sealed(*_carol, "ok.txt", QString(), _alice->id()).bytes() << true;
        QTest::newRow("non-friend sender") << _sealed(*_carol, "ok.txt").bytes() << true;
        // With folder parts cut, "a/.." leaves only "..".
        QTest::newRow("name of parent step") << _sealed(*_alice, "a/..").bytes() << true;
        // Saved cut at the NUL, it would be another file than the one the sender named.
        QTest::newRow("name with NUL")
            << _sealed(*_alice, QStringLiteral("a.txt") + QChar(0) + ".exe").bytes() << true;
        QTest::newRow("device name") << _sealed(*_alice, "COM1.txt").bytes() << true;
    }

    void abuseWritesNothing()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, reachesHandler);
        _sendRaw(payload);
        if (reachesHandler)
            QTRY_VERIFY(_saveFailed || _savedPath);
        else
            QTest::qWait(200);
        QCOMPARE(_handled, reachesHandler ? 1 : 0);
        QVERIFY(!_savedPath);
        QCOMPARE(filesIn(_inbox.path()), QStringList());
    }

    // Senders that trickle their header, or their body, or come in numbers from one host
    // lose their slots, and a genuine transfer gets through.
    void slowAndSurplusConnectionsAreDropped()
    {
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        // Two connections each from two hosts, each trickling spaces without a line feed, so no
        // header ever completes.
        for (const QString source : {"127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3"}) {
            slow.push_back(connectFrom(source, _bobLan->tcpPort()));
            trickle(slow.back().get(), QByteArray(1000, ' '), std::chrono::milliseconds(100));
        }
        // A third connection from one host, or a fifth at all, is closed at once.
        const auto sameHost = connectFrom("127.0.0.2", _bobLan->tcpPort());
        // A fifth connection, from a host with no connections yet, so only the total limit
        // applies.
        const auto oneTooMany = connectFrom("127.0.0.4", _bobLan->tcpPort());
        QTRY_VERIFY_WITH_TIMEOUT(sameHost->state() == QAbstractSocket::UnconnectedState, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(oneTooMany->state() == QAbstractSocket::UnconnectedState, 1000);
        // Refusing the extra connections leaves the existing slow ones open.
        QCOMPARE(slow.front()->state(), QAbstractSocket::ConnectedState);
        // Bytes keep coming, but the header is not done by its deadline.
        for (const auto &socket : slow)
            QTRY_VERIFY_WITH_TIMEOUT(socket->state() == QAbstractSocket::UnconnectedState, 5000);

        // A body slower than the least pace goes the same way.
        const Transfer good = _sealed(*_alice, "slow.txt");
        const auto slowBody = connectFrom("127.0.0.2", _bobLan->tcpPort());
        slowBody->write(line(good.header));
        // The header arrives whole, so a receipt is made. The body then comes at 10 bytes per 500
        // ms, under the 1024-byte minimum.
        trickle(slowBody.get(), good.encrypted, std::chrono::milliseconds(50));
        QTRY_VERIFY_WITH_TIMEOUT(slowBody->state() == QAbstractSocket::UnconnectedState, 5000);
        // The pace cut reaches the saver as a cut body, not as a save error.
        QTRY_VERIFY(_saveFailed);
        QVERIFY(_cut);
        QCOMPARE(filesIn(_inbox.path()), QStringList());

        _resetInbox();
        // After all that, an ordinary transfer still gets through.
        _sendRaw(_sealed(*_alice, "after.txt").bytes());
        QTRY_VERIFY(_savedPath || _saveFailed);
        QCOMPARE(_savedPath, _inbox.filePath("after.txt"));
    }

    // A body is opened into the folder as it arrives, and named only once its tag has
    // verified: a wrong tag is told as a file that does not open; a body cut short, by a
    // close or a broken connection, is the sender's to send again. Neither leaves a file
    // under any name.
    void streamedFaultsLeaveNoFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error"); // empty: cut off, nothing told
        // The expected message names both the sender, alice, and the file, big.bin.
        QTest::newRow("wrong tag")
            << "tag" << QStringLiteral("未能保存 alice 通过局域网发来的文件“big.bin”：加密数据无效或已损坏");
        QTest::newRow("short body") << "short" << QString();
        QTest::newRow("cut halfway") << "cut" << QString();
    }

    void streamedFaultsLeaveNoFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        // A separate receiver for Bob with default limits, since this 6 MiB body would exceed the
        // 256 KiB body limit of _bobLan.
        const std::unique_ptr<LanService> receiver = _lan(*_bob, freeUdpPort());
        receiver->setFileHandler([this](LanReceipt receipt) { _onFile(std::move(receipt)); });
        const QByteArray file = QByteArray(6 << 20, 'w') + "end";
        const FileEncryptResult sealed = await(_alice->files().encryptFile(file, _bob->publicKey()));
        QByteArray body = sealed.encrypted;
        // Flipping the lowest bit of the last byte must fail the check. The other two rows send
        // only half the body.
        if (fault == "tag")
            body.back() = char(body.back() ^ 1);
        else
            body.truncate(body.size() / 2);
        const LanKeyProof alicesProof(_alice->id(), _alice->session.keyPair);

        // A sender that knows the key exchange: the body ends at the length it announces.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, receiver->tcpPort());
        QVERIFY(socket.waitForConnected(5000));
        // The challenge line goes first, then the header, then the body, in the order a real
        // sender writes them.
        socket.write(
            alicesProof.challenge(_bob->id(), _bob->publicKey(), QHostAddress::LocalHost, receiver->tcpPort())
                .line);
        socket.write(line(lanTransferHeader(_alice->id(), _alice->publicKey(), "big.bin", file.size(),
                                            sealed.encryptedFileKey)));
        socket.write(body);
        // Waits until every byte has been handed to the system, so a close or abort happens only
        // after the whole short body has left.
        QTRY_VERIFY_WITH_TIMEOUT(socket.bytesToWrite() == 0, 20000);
        // "short" closes gracefully and "cut" resets the connection. "tag" keeps the connection
        // open and waits for the receiver to end it.
        if (fault == "short")
            socket.disconnectFromHost();
        else if (fault == "cut")
            socket.abort();

        QTRY_VERIFY_WITH_TIMEOUT(_saveFailed || _savedPath, 20000);
        QVERIFY(!_savedPath);
        // A cut body is reported only as cut; a wrong tag sets the friendly message instead.
        QCOMPARE(_cut, error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(_saveError, error);
        QCOMPARE(filesIn(_inbox.path()), QStringList());
        // Never told it was saved.
        QVERIFY(!socket.readAll().contains("parlo_saved"));
    }

    // The largest file, read from disk and sealed as it goes, opened as it comes: the same
    // bytes land, and the sender hears they are saved.
    void largestFileStreamsBothWays()
    {
        const std::unique_ptr<LanService> receiver = _lan(*_bob, freeUdpPort());
        receiver->setFileHandler([this](LanReceipt receipt) { _onFile(std::move(receipt)); });
        QTemporaryDir outbox;
        const QString source = outbox.filePath("film.mkv");
        QVERIFY(writeRandomFile(source, 200));

        // A fresh file key, wrapped for Bob's public key, seals the stream as SealingSource reads
        // the file from disk.
        const FileKey key = await(_alice->files().newFileKey(_bob->publicKey()));
        const qint64 size = QFileInfo(source).size();
        // The peer record is built by hand, pointing at the separate receiver, so no discovery is
        // needed.
        await(_aliceLan->sendFile(
            LanPeer{QHostAddress::LocalHost, receiver->tcpPort(), _bob->id(), _bob->publicKey()},
            lanTransferHeader(_alice->id(), _alice->publicKey(), "film.mkv", size, key.encryptedFileKey),
            std::make_unique<SealingSource>(FileContent::onDisk(source, size), key.key)));
        QTRY_VERIFY(_savedPath || _saveFailed);
        QCOMPARE(_savedPath, _inbox.filePath("film.mkv"));
        QCOMPARE(hashOf(*_savedPath), hashOf(source));
    }

    // A peer that announces a friend's user id gets the friend's file only when it proves
    // that it holds the friend's key; otherwise the file goes through the server, and
    // nothing of it, not even its name, reaches the peer.
    void directTransferNeedsTheFriendsKey_data()
    {
        QTest::addColumn<std::optional<Impostor::Answer>>("impostor"); // none: the friend itself
        QTest::newRow("the friend") << std::optional<Impostor::Answer>();
        QTest::newRow("silent impostor") << std::optional(Impostor::Answer::Silent);
        QTest::newRow("impostor with a made-up proof") << std::optional(Impostor::Answer::WrongProof);
        QTest::newRow("impostor passing on the friend's proof")
            << std::optional(Impostor::Answer::RelayedFromTheFriend);
    }

    void directTransferNeedsTheFriendsKey()
    {
        QFETCH(std::optional<Impostor::Answer>, impostor);
        LanLimits limits;
        // A short proof timeout makes the silent impostor fail within half a second.
        limits.proofTimeout = std::chrono::milliseconds(500);
        const quint16 port = freeUdpPort();
        // A sender on its own UDP port, so it hears only the forged announcement below.
        const std::unique_ptr<LanService> sender = _lan(*_alice, port, limits);
        std::optional<Impostor> mallory;
        if (impostor)
            mallory.emplace(*impostor, _bobLan->tcpPort());
        // The forged announcement points either at the impostor or at Bob's real port.
        const quint16 announced = mallory ? mallory->port() : _bobLan->tcpPort();
        QUdpSocket announcer;
        announcer.writeDatagram(QByteArray(R"({"type":"parlo_announce","userId":)") +
                                    QByteArray::number(_bob->id()) + R"(,"tcpPort":)" +
                                    QByteArray::number(announced) + '}',
                                loopbackBroadcast, port);
        // A missing peer compares as a default LanPeer, so this waits until the announced port is
        // in the table.
        QTRY_COMPARE(sender->peerFor(_bob->id()).value_or(LanPeer{}).tcpPort, announced);

        // The FileSender is given this LAN service, so it can try a direct transfer. The metadata
        // then says whether the file went directly.
        const FileSender files(_alice->messaging(), _alice->files(), sender.get(), _alice->session,
                               std::nullopt);
        const Message sent =
            await(files.send(_file, "secret-plans.txt", FileRecipient{_bob->id(), _bob->publicKey(), {}}));
        const FileMetadata metadata = FileMetadata::read(sent.metadata);
        QCOMPARE(metadata.viaLan, !impostor);
        if (!impostor) {
            QTRY_VERIFY(_savedPath || _saveFailed);
            QCOMPARE(readFile(_inbox.filePath("secret-plans.txt")), _file);
            return;
        }
        // The challenge line alone: no header followed it.
        QCOMPARE(mallory->received.count('\n'), 1);
        QVERIFY(!mallory->received.contains("secret-plans"));
        QVERIFY(metadata.fileId && metadata.encryptedFileKey);
        // The server copy decrypts to the same bytes for Bob.
        QCOMPARE(await(_bob->files().downloadDecryptedFile(*metadata.encryptedFileKey, *metadata.fileId,
                                                           _alice->publicKey())),
                 _file);
        // A relayed challenge alone never gives Bob's handler a receipt.
        QCOMPARE(_handled, 0);
    }

    // A direct transfer that does not end with the file saved on the friend's side sends
    // the file through the server; a friend whose save failed says so, naming file and sender.
    void failedDirectTransferGoesThroughTheServer_data()
    {
        QTest::addColumn<std::optional<FailingPeer::Fault>>("fault"); // none: the friend cannot write
        QTest::newRow("friend cannot write") << std::optional<FailingPeer::Fault>();
        QTest::newRow("friend freezes") << std::optional(FailingPeer::Fault::Freezes);
        QTest::newRow("friend vanishes") << std::optional(FailingPeer::Fault::Vanishes);
        QTest::newRow("friend says nothing") << std::optional(FailingPeer::Fault::SaysNothing);
    }

    void failedDirectTransferGoesThroughTheServer()
    {
        QFETCH(std::optional<FailingPeer::Fault>, fault);
        LanLimits limits;
        // A short stall timeout lets a frozen peer fail the transfer quickly.
        limits.stallTimeout = std::chrono::milliseconds(500);
        const quint16 port = freeUdpPort();
        const std::unique_ptr<LanService> sender = _lan(*_alice, port, limits);
        std::optional<FailingPeer> peer;
        if (fault)
            peer.emplace(*fault, *_bob);
        else
            _fileDir = _inbox.filePath("blocked"); // a file where the folder should be
        // Opening for writing creates the file. Only the row without a fault points _fileDir under
        // it.
        QFile blocker(_inbox.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const quint16 announced = peer ? peer->port() : _bobLan->tcpPort();
        QUdpSocket announcer;
        announcer.writeDatagram(QByteArray(R"({"type":"parlo_announce","userId":)") +
                                    QByteArray::number(_bob->id()) + R"(,"tcpPort":)" +
                                    QByteArray::number(announced) + '}',
                                loopbackBroadcast, port);
        QTRY_COMPARE(sender->peerFor(_bob->id()).value_or(LanPeer{}).tcpPort, announced);

        // Large enough to fill the buffers of a peer that stops reading, or to leave one midway.
        const QByteArray file = fault ? QByteArray(24 << 20, 'f') + "end" : _file;
        const FileSender files(_alice->messaging(), _alice->files(), sender.get(), _alice->session,
                               std::nullopt);
        const Message sent =
            await(files.send(file, "minutes.txt", FileRecipient{_bob->id(), _bob->publicKey(), {}}));
        const FileMetadata metadata = FileMetadata::read(sent.metadata);
        // Whatever the fault, the message reports the file as not sent directly.
        QVERIFY(!metadata.viaLan);
        QVERIFY(metadata.fileId && metadata.encryptedFileKey);
        QCOMPARE(await(_bob->files().downloadDecryptedFile(*metadata.encryptedFileKey, *metadata.fileId,
                                                           _alice->publicKey())),
                 file);
        if (!fault) {
            // Bob's failed save is reported with a message naming the sender and the file.
            QTRY_VERIFY(_saveFailed);
            QVERIFY2(_saveError.contains("alice") && _saveError.contains("minutes.txt"),
                     qPrintable(_saveError));
        }
    }

    void announcements_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        const QByteArray bob = QByteArray::number(_bob->id());
        // Each row breaks the announcement in one way: a user id given as text, a wrong type, a
        // port above 65535, a JSON array, or bytes that are not valid UTF-8.
        QTest::newRow("user id as text")
            << QByteArray(R"({"type":"parlo_announce","userId":")" + bob + R"(","tcpPort":9})");
        QTest::newRow("other type") << QByteArray(R"({"type":"hello","userId":)" + bob + R"(,"tcpPort":9})");
        QTest::newRow("port out of range")
            << QByteArray(R"({"type":"parlo_announce","userId":)" + bob + R"(,"tcpPort":70000})");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("not UTF-8") << QByteArray("{\"type\":\"parlo_announce\xff\"}");
    }

    void announcements()
    {
        QFETCH(QByteArray, datagram);
        // A service of its own, on a port that only this test speaks to.
        const quint16 port = freeUdpPort();
        const std::unique_ptr<LanService> listener = _lan(*_alice, port);
        QUdpSocket sender;
        sender.writeDatagram(datagram, loopbackBroadcast, port);
        // A rejected datagram gives no signal, so the test waits a fixed time.
        QTest::qWait(300);
        QVERIFY(!listener->peerFor(_bob->id()));

        // A good announcement is confirmed; a later one with a new port replaces it.
        for (const int tcpPort : {4001, 4002}) {
            const QByteArray good = QByteArray(R"({"type":"parlo_announce","userId":)") +
                                    QByteArray::number(_bob->id()) + R"(,"tcpPort":)" +
                                    QByteArray::number(tcpPort) + '}';
            sender.writeDatagram(good, loopbackBroadcast, port);
            QTRY_COMPARE(listener->peerFor(_bob->id()).value_or(LanPeer{}).tcpPort, quint16(tcpPort));
        }
    }

    void oneConfirmationPerUserInFlight()
    {
        // Quiet, so that the server's log shows this listener's requests alone.
        for (LanService *lan : {_aliceLan.get(), _bobLan.get(), _carolLan.get()})
            lan->stop();
        QTest::qWait(300);
        const quint16 port = freeUdpPort();
        const std::unique_ptr<LanService> listener = _lan(*_alice, port);
        // Counts the confirmation requests the server has logged so far.
        const auto verifications = [this] { return _server->log().count("GET /api/lan/verify"); };
        const qsizetype before = verifications();
        const QByteArray announcement = QByteArray(R"({"type":"parlo_announce","userId":)") +
                                        QByteArray::number(_bob->id()) + R"(,"tcpPort":4003})";
        QUdpSocket sender;
        // Five identical announcements sent back to back.
        for (int i = 0; i < 5; ++i)
            sender.writeDatagram(announcement, loopbackBroadcast, port);
        QTRY_VERIFY(listener->peerFor(_bob->id()));
        // Extra time after the peer appears, for any late duplicate request to show up.
        QTest::qWait(200);
        // Exactly one request: while a confirmation for Bob is in flight, repeats start no other.
        QCOMPARE(verifications() - before, 1);
    }

    void sendToVanishedPeerFails()
    {
        const quint16 closedPort = freeUdpPort(); // nothing listens on TCP there
        // awaitError holds when sending fails, here because the connection is refused before the
        // minimal header matters.
        QVERIFY(awaitError(_aliceLan->sendFile(
            LanPeer{QHostAddress::LocalHost, closedPort, _bob->id(), _bob->publicKey()},
            nlohmann::ordered_json{{"senderId", 1}}, std::make_unique<BufferSource>(QByteArray("x")))));
    }

    void savingFallsBackToDocuments_data()
    {
        QTest::addColumn<bool>("fileDirUsable");
        QTest::addColumn<bool>("hasDownloads");
        QTest::addColumn<QString>("expectedFolder");
        // A usable file folder is used as given, nested folders included. Without one, Downloads
        // is used, and Documents only when no Downloads folder is given as well.
        QTest::newRow("file folder") << true << true << "files";
        QTest::newRow("download folder") << false << true << "downloads";
        QTest::newRow("no download folder") << false << false << "documents";
    }

    void savingFallsBackToDocuments()
    {
        QFETCH(bool, fileDirUsable);
        QFETCH(bool, hasDownloads);
        QFETCH(QString, expectedFolder);
        QTemporaryDir root;
        const QString downloads = hasDownloads ? root.filePath("downloads") : QString();
        const LanFileSaver saver(_bob->api, _bob->crypto, _bob->session, downloads,
                                 root.filePath("documents"));
        const Transfer transfer = _sealed(*_alice, "doc.txt");
        const std::optional<QString> fileDir =
            fileDirUsable ? std::optional(root.filePath("files/nested")) : std::nullopt;
        // The receipt comes straight from memory, with no network involved.
        const QString path = await(saver.save(transfer.receipt(), fileDir));
        const QString folder = expectedFolder == QLatin1String("files") ? "files/nested" : expectedFolder;
        QCOMPARE(path, root.filePath(folder + "/doc.txt"));
        QCOMPARE(readFile(path), _file);
    }

    void unwritableFolderFallsBack()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        const LanFileSaver saver(_bob->api, _bob->crypto, _bob->session, root.filePath("downloads"),
                                 root.filePath("documents"));
        const Transfer transfer = _sealed(*_alice, "doc.txt");
        // The file folder cannot be made under a regular file; the expected path is Documents,
        // even though a Downloads folder was given.
        QCOMPARE(await(saver.save(transfer.receipt(), root.filePath("blocked/sub"))),
                 root.filePath("documents/doc.txt"));
    }
};

// Runs the tests under a non-GUI application with an event loop, which the sockets, timers and
// QTRY waits need.
QTEST_GUILESS_MAIN(LanTransferTest)
#include "tst_lan_transfer.moc"
