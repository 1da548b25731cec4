// SPDX-License-Identifier: GPL-3.0-or-later
#include "multipart_reader.h"

#include <QBuffer>
#include <QTest>

using parlo::MultipartReader;
using State = MultipartReader::State;

// Each slot runs the reader over request bodies whose outcome is known in advance, and also checks
// boundary extraction on its own.
class MultipartReaderTest : public QObject {
    Q_OBJECT

private:
    // Builds a body with the boundary XyZ and one part per pair. Each part carries a filename and
    // an octet-stream type. With closed false the final "--XyZ--" line is left off, so the body
    // ends in the last part's trailing CRLF.
    static QByteArray form(const QList<std::pair<QByteArray, QByteArray>> &parts, bool closed = true)
    {
        QByteArray body;
        for (const auto &[name, content] : parts)
            body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + name +
                    "\"; filename=\"a.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content +
                    "\r\n";
        if (closed)
            body += "--XyZ--\r\n";
        return body;
    }

private slots:
    void boundary_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("boundary");
        QTest::newRow("plain") << QByteArray("multipart/form-data; boundary=abc") << QByteArray("abc");
        // Expects the media type and parameter name to match in any letter case, and the quotes to
        // be stripped while the inner space is kept.
        QTest::newRow("quoted, other case")
            << QByteArray("Multipart/Form-Data; BOUNDARY=\"a b\"") << QByteArray("a b");
        QTest::newRow("not a form") << QByteArray("application/json") << QByteArray();
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << QByteArray();
        // A 71-character boundary is over the length boundaryOf accepts, so the expected result is
        // empty.
        QTest::newRow("boundary too long")
            << QByteArray("multipart/form-data; boundary=" + QByteArray(71, 'b')) << QByteArray();
    }

    void boundary()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, boundary);
        QCOMPARE(MultipartReader::boundaryOf(contentType), boundary);
    }

    // Delimiters split across pieces are the reader's main hazard.
    void read_data()
    {
        // The content starts with fragments that look like the start of a delimiter: CRLF "--Xy",
        // CRLF "-" and CRLF "--X". The 2000 bytes after them come from i * 31. Since 31 is odd,
        // every run of 256 values of i covers all byte values, and this includes CR, LF and '-'.
        QByteArray tricky("\r\n--Xy almost a delimiter \r\n-\r\n--X");
        for (int i = 0; i < 2000; ++i)
            tricky += char(i * 31);
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<int>("state");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("file part") << form({{"file", tricky}}) << qint64(1 << 20) << int(State::Done)
                                   << tricky;
        QTest::newRow("after another part")
            << form({{"note", "hi"}, {"file", tricky}}) << qint64(1 << 20) << int(State::Done) << tricky;
        QTest::newRow("empty file") << form({{"file", ""}}) << qint64(10) << int(State::Done) << QByteArray();
        // The limit is inclusive: 5 bytes under a limit of 5 finish as Done, and 6 bytes turn into
        // TooLarge.
        QTest::newRow("exactly the limit")
            << form({{"file", "12345"}}) << qint64(5) << int(State::Done) << QByteArray("12345");
        QTest::newRow("one byte past the limit")
            << form({{"file", "123456"}}) << qint64(5) << int(State::TooLarge) << QByteArray();
        // A form whose parts are all named other than "file" ends as Malformed, even though it
        // closes properly.
        QTest::newRow("no file part")
            << form({{"note", "hi"}}) << qint64(10) << int(State::Malformed) << QByteArray();
        // The body has no closing delimiter, and chopped(4) also removes the last part's CRLF and
        // two content bytes. With no delimiter seen, the reader must still be Reading. The content
        // column is unused because the sink is only compared for Done.
        QTest::newRow("cut off") << form({{"file", tricky}}, false).chopped(4) << qint64(1 << 20)
                                 << int(State::Reading) << QByteArray();
    }

    void read()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, maxSize);
        QFETCH(int, state);
        QFETCH(QByteArray, content);
        // Each piece size puts the delimiters across feed() calls at different offsets. The final
        // size, the whole body, feeds it in one call.
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(7), qsizetype(64), body.size()}) {
            QBuffer sink;
            sink.open(QIODevice::WriteOnly);
            // A fresh sink and reader for each piece size keeps runs independent. Only the part
            // named "file" is expected to reach the sink.
            MultipartReader reader("XyZ", "file", sink, maxSize);
            for (qsizetype at = 0; at < body.size(); at += piece)
                reader.feed(QByteArrayView(body).sliced(at, std::min(piece, body.size() - at)));
            QCOMPARE(int(reader.state()), state);
            // Output is compared only when the expected state is Done; in other states any partial
            // output is left unchecked.
            if (state == int(State::Done))
                QCOMPARE(sink.data(), content);
        }
    }
};

QTEST_GUILESS_MAIN(MultipartReaderTest)
#include "multipart_reader_test.moc"
