#include "coro_test.h"
#include "crypto/crypto_errors.h"
#include "crypto/primitives.h"
#include "services/file_streams.h"

#include <QTest>
#include <QTimer>

using namespace parlo;

namespace {

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 131 + (i >> 12));
    return bytes;
}

// Every piece of the source, each kept (as a socket keeps what it has not sent yet)
// until `held` later pieces have been asked for.
QByteArray drain(SealingSource &source, int held)
{
    QList<QByteArray> kept;
    QByteArray all;
    for (;;) {
        QFuture<QByteArray> next = source.next();
        next.waitForFinished();
        const QByteArray piece = next.result();
        if (piece.isEmpty())
            break;
        kept.append(piece);
        while (kept.size() > held)
            all += kept.takeFirst();
    }
    for (const QByteArray &piece : kept)
        all += piece;
    return all;
}

QByteArray openThroughSink(const QByteArray &box, const QByteArray &key, qsizetype piece)
{
    OpeningSink sink(key);
    sink.start(box.size());
    for (qsizetype at = 0; at < box.size(); at += piece)
        sink.write(box.mid(at, piece));
    return test::await(sink.finish());
}

} // namespace

class FileStreamsTest : public QObject {
    Q_OBJECT

private slots:
    void sealsOneStandardBox_data();
    void sealsOneStandardBox();
    void opensWhateverThePieces();
    void damagedBoxesGiveNoPlaintext();
    void openingKeepsTheLoopRunning();

private:
    const QByteArray _key = crypto::randomBytes(crypto::keySize);
};

void FileStreamsTest::sealsOneStandardBox_data()
{
    QTest::addColumn<qsizetype>("size");
    constexpr qsizetype piece = qsizetype(2) << 20;
    for (const qsizetype size : {qsizetype(0), qsizetype(1), piece - 1, piece, piece + 1, 3 * piece + 5})
        QTest::addRow("%lld bytes", qlonglong(size)) << size;
}

void FileStreamsTest::sealsOneStandardBox()
{
    QFETCH(qsizetype, size);
    const QByteArray plaintext = pattern(size);
    // Pieces given back at once, so buffers are reused, and pieces held for a while, so
    // a buffer still in use must not be written again.
    for (const int held : {0, 3}) {
        SealingSource source(plaintext, _key);
        const QByteArray box = drain(source, held);
        QCOMPARE(box.size(), source.size());
        QCOMPARE(box.size(), size + crypto::sealOverhead);
        QVERIFY(crypto::openAesGcm(box, _key) == plaintext);
    }
    // Each upload has a nonce of its own.
    SealingSource first(plaintext, _key);
    SealingSource second(plaintext, _key);
    QVERIFY(drain(first, 0).first(crypto::nonceSize) != drain(second, 0).first(crypto::nonceSize));
}

void FileStreamsTest::opensWhateverThePieces()
{
    for (const qsizetype size : {0, 1, 5 << 20}) {
        const QByteArray plaintext = pattern(size);
        const QByteArray box = crypto::sealAesGcm(plaintext, _key, crypto::randomBytes(crypto::nonceSize));
        for (const qsizetype piece : {qsizetype(1), qsizetype(13), qsizetype(65536), box.size()}) {
            if (piece == 1 && size > 1000)
                continue; // a byte at a time through worker threads is slow and shows nothing new
            QVERIFY(openThroughSink(box, _key, piece) == plaintext);
        }
    }
}

void FileStreamsTest::damagedBoxesGiveNoPlaintext()
{
    const QByteArray box = crypto::sealAesGcm(pattern(300000), _key, crypto::randomBytes(crypto::nonceSize));
    QByteArray body = box;
    body[150000] = char(body[150000] ^ 1);
    QByteArray tag = box;
    tag[tag.size() - 1] = char(tag[tag.size() - 1] ^ 1);
    for (const QByteArray &damaged : {body, tag, box.first(box.size() - 1), box.first(20), QByteArray()}) {
        try {
            openThroughSink(damaged, _key, 4096);
            QFAIL("a damaged box opened");
        } catch (const CryptoAuthenticationError &) {
        }
    }
    try {
        openThroughSink(box, crypto::randomBytes(crypto::keySize), 4096);
        QFAIL("a box opened under another key");
    } catch (const CryptoAuthenticationError &) {
    }
}

void FileStreamsTest::openingKeepsTheLoopRunning()
{
    const QByteArray plaintext(200 << 20, 'p');
    const QByteArray box = crypto::sealAesGcm(plaintext, _key, crypto::randomBytes(crypto::nonceSize));
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(20);
    // One write, so that all the work is left to the workers while the loop waits.
    OpeningSink sink(_key);
    sink.start(box.size());
    sink.write(box);
    QVERIFY(test::await(sink.finish()) == plaintext);
    QVERIFY2(ticks >= 2, "the event loop stalled while 200 MiB were opened");
}

QTEST_GUILESS_MAIN(FileStreamsTest)
#include "tst_file_streams.moc"
