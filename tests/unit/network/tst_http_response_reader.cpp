// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/http_response_reader.h"

#include <QTest>

using namespace parlo;
using State = HttpResponseReader::State;

// Registers State so it can be a QTest column and fetched with QFETCH.
Q_DECLARE_METATYPE(HttpResponseReader::State)

class HttpResponseReaderTest : public QObject {
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
};

// Each row gives bytes as a socket would deliver them, whether the peer then closes, and the
// state, status and body the reader must end in.
void HttpResponseReaderTest::reads_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("closed"); // the peer closes after the bytes
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const QByteArray json = R"({"code":0,"data":{"fileId":7}})";
    // Content-Length is taken from json.size(), so the body ends exactly at the end of the bytes
    // and Done is reached without a close.
    QTest::newRow("fixed length") << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                         QByteArray::number(json.size()) + "\r\n\r\n" + json
                                  << false << State::Done << 200 << json;
    // Bare line feeds and a lowercase header name must be read like CRLF and canonical case.
    QTest::newRow("bare line feeds, header case")
        << QByteArray("HTTP/1.1 201 Created\ncontent-length: 2\n\nok") << false << State::Done << 201
        << QByteArray("ok");
    // Chunk sizes are hex. The extension after ';' and the trailer line after the zero chunk are
    // skipped. The body is the 4 + 5 = 9 chunk bytes joined together.
    QTest::newRow("chunked with extension and trailer")
        << QByteArray(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nWiki\r\n5\r\npedia\r\n0\r\n"
               "T: 1\r\n\r\n")
        << false << State::Done << 200 << QByteArray("Wikipedia");
    // Without a length or chunking, the body runs until the peer closes, so Done comes only after
    // close().
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nall of it") << true << State::Done
                                 << 200 << QByteArray("all of it");
    // The interim 100 response is skipped, and the status reported is the final 413.
    QTest::newRow("interim answer first")
        << QByteArray(
               "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n\r\n")
        << false << State::Done << 413 << QByteArray();
    // 204 carries no body, so Done is reached with neither a length nor a close.
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << State::Done
                                << 204 << QByteArray();
    // The close comes after 3 of 10 announced bytes: the result is Malformed, yet status and the
    // partial body stay readable.
    QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc") << true
                               << State::Malformed << 200 << QByteArray("abc");
    // No status line is parsed, so status stays 0.
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n\r\n") << false << State::Malformed << 0
                              << QByteArray();
    QTest::newRow("bad chunk size") << QByteArray(
                                           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                    << false << State::Malformed << 200 << QByteArray();
    // The announced length is refused as soon as the header is read, before any body byte, so the
    // body stays empty.
    QTest::newRow("body over the limit")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n") << false << State::Malformed
        << 200 << QByteArray();
    // A header line with no end, 20000 bytes long, must be refused without waiting for its end.
    // The status from the first line stays 200.
    QTest::newRow("endless header line") << "HTTP/1.1 200 OK\r\nX: " + QByteArray(20000, 'a') << false
                                         << State::Malformed << 200 << QByteArray();
}

void HttpResponseReaderTest::reads()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, closed);
    QFETCH(State, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    // Whole, and one byte at a time: the split must not matter.
    for (const qsizetype piece : {wire.size(), qsizetype(1)}) {
        HttpResponseReader reader;
        // Feeding stops as soon as the state leaves Reading, so no bytes reach a reader that is
        // already Done or Malformed.
        for (qsizetype at = 0; at < wire.size() && reader.state() == State::Reading; at += piece)
            reader.feed(QByteArrayView(wire).sliced(at, std::min(piece, wire.size() - at)));
        if (closed)
            reader.close();
        QCOMPARE(reader.state(), state);
        QCOMPARE(reader.status(), status);
        QCOMPARE(reader.body(), body);
    }
}

QTEST_GUILESS_MAIN(HttpResponseReaderTest)
#include "tst_http_response_reader.moc"
