// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/lan_transfer_reader.h"

#include <QTest>

using namespace parlo;

namespace {

// Small limits let short rows reach both sides of each limit.
constexpr qint64 maxHeader = 64;
constexpr qint64 maxBody = 16;

// accepted turns false at the first refused piece. header and body are filled only when every
// piece was accepted and a header was read.
struct Outcome {
    bool accepted = true;
    int challenges = 0;
    std::optional<nlohmann::json> header;
    QByteArray body;
};

// Feeds `bytes` in pieces of `piece` bytes until the reader refuses them, answering
// challenges as they come.
Outcome readInPieces(const QByteArray &bytes, qsizetype piece)
{
    LanTransferReader reader(maxHeader, maxBody);
    Outcome outcome;
    // The loop stops at the first refusal, so later bytes are never fed.
    for (qsizetype at = 0; at < bytes.size() && outcome.accepted; at += piece) {
        outcome.accepted = reader.read(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        // The check runs after each piece, so a challenge split over many pieces still counts
        // once.
        if (reader.takeChallenge())
            ++outcome.challenges;
    }
    if (outcome.accepted && reader.hasHeader()) {
        outcome.header = reader.takeHeader();
        outcome.body = reader.takeBody();
    }
    return outcome;
}

// The challenge is one JSON line ending in a line feed, like the header.
const QByteArray challenge = R"({"type":"parlo_key_challenge","senderId":1})"
                             "\n";

} // namespace

// The lines and body of a transfer read the same however the network cuts them.
class LanTransferReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhateverTheCuts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("challenges");
        // An empty but non-null QByteArray("") marks a header read with an empty body, while
        // noHeader is null.
        QTest::addColumn<QByteArray>("body"); // null: no header read

        const QByteArray header = "{\"size\":3}\n";
        const QByteArray noHeader;
        QTest::newRow("header and body") << header + "abc" << true << 0 << QByteArray("abc");
        QTest::newRow("header alone") << header << true << 0 << QByteArray("");
        QTest::newRow("line feeds in the body") << header + "a\nb\n" << true << 0 << QByteArray("a\nb\n");
        QTest::newRow("challenge first") << challenge + header + "abc" << true << 1 << QByteArray("abc");
        // The second challenge line is refused, so no header is reached.
        QTest::newRow("second challenge") << challenge + challenge + header << false << 1 << noHeader;
        // 64 bytes with no line feed yet are held, while 65 are refused.
        QTest::newRow("unfinished line at the limit") << QByteArray(maxHeader, ' ') << true << 0 << noHeader;
        QTest::newRow("unfinished line over the limit")
            << QByteArray(maxHeader + 1, ' ') << false << 0 << noHeader;
        // 6 bytes of {"a":", 56 x's and 2 closing bytes make 64 before the line feed, which is
        // accepted. With 57 x's (row below) the line is 65 bytes and refused.
        QTest::newRow("header at the limit") << "{\"a\":\"" + QByteArray(maxHeader - 8, 'x') + "\"}\n"
                                             << true << 0 << QByteArray("");
        QTest::newRow("header over the limit") << "{\"a\":\"" + QByteArray(maxHeader - 7, 'x') + "\"}\n"
                                               << false << 0 << noHeader;
        // A body of 16 bytes is accepted, and 17 are refused.
        QTest::newRow("body at the limit")
            << header + QByteArray(maxBody, 'b') << true << 0 << QByteArray(maxBody, 'b');
        QTest::newRow("body over the limit")
            << header + QByteArray(maxBody + 1, 'b') << false << 0 << noHeader;
        QTest::newRow("header not an object") << QByteArray("[1,2]\nabc") << false << 0 << noHeader;
        QTest::newRow("header not JSON") << QByteArray("{\"a\":\nabc") << false << 0 << noHeader;
        QTest::newRow("header not UTF-8") << QByteArray("{\"a\":\"\xff\"}\nabc") << false << 0 << noHeader;
        // An announced size of 2^64 - 1 is not refused on its own: the 2 bytes that arrive are
        // accepted and become the body.
        QTest::newRow("announced size beyond any body")
            << QByteArray("{\"size\":18446744073709551615}\nab") << true << 0 << QByteArray("ab");
    }

    void readsWhateverTheCuts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(int, challenges);
        QFETCH(QByteArray, body);
        // The cuts are all at once, a byte at a time, and pieces of 5, which can split a line or a
        // UTF-8 sequence.
        for (const qsizetype piece : {bytes.size(), qsizetype(1), qsizetype(5)}) {
            const Outcome outcome = readInPieces(bytes, piece);
            QCOMPARE(outcome.accepted, accepted);
            QCOMPARE(outcome.challenges, challenges);
            // A header is expected exactly when the row's body is non-null.
            QCOMPARE(outcome.header.has_value(), !body.isNull());
            QCOMPARE(outcome.body, body);
        }
    }

    // What the reader holds counts toward the receiver's memory budget: the unfinished
    // line, then the body alone once the header is read.
    void sizeIsWhatItHolds()
    {
        LanTransferReader reader(maxHeader, maxBody);
        QVERIFY(reader.read("{\"a\":1"));
        // Before the line feed, the 6 bytes of the unfinished line are what is held.
        QCOMPARE(reader.size(), 6);
        QVERIFY(reader.read("}\nbody"));
        // Once "}\n" ends the header, only the 4 body bytes count.
        QCOMPARE(reader.size(), 4);
        QCOMPARE(reader.bodySize(), 4);
        QVERIFY(reader.takeHeader() == nlohmann::json({{"a", 1}}));
    }
};

QTEST_GUILESS_MAIN(LanTransferReaderTest)
#include "tst_lan_transfer_reader.moc"
