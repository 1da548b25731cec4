// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "crypto/crypto_errors.h"
#include "crypto/primitives.h"
#include "services/file_streams.h"
#include "utils/errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUnhandledException>

using namespace parlo;

namespace {

// Deterministic bytes that vary along the buffer, so a piece that is lost, repeated or misplaced
// changes the result.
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
        // An empty piece marks the end of the stream.
        if (piece.isEmpty())
            break;
        kept.append(piece);
        // With held at 0 each piece is appended at once; with 3, a piece is kept until three later
        // ones have been asked for.
        while (kept.size() > held)
            all += kept.takeFirst();
    }
    // Pieces still kept at the end are appended in order, so the result is the stream as sent.
    for (const QByteArray &piece : kept)
        all += piece;
    return all;
}

QByteArray openThroughSink(const QByteArray &box, const QByteArray &key, qsizetype piece)
{
    OpeningSink sink(key);
    // The sink is told the whole box length before the first write.
    sink.start(0, box.size());
    // The last piece may be shorter; mid stops at the end of the box.
    for (qsizetype at = 0; at < box.size(); at += piece)
        sink.write(box.mid(at, piece));
    // finish gives the plaintext, or throws when the box does not open.
    return test::await(sink.finish());
}

} // namespace

class FileStreamsTest : public QObject {
    Q_OBJECT

private slots:
    void sealsOneStandardBox_data();
    void sealsOneStandardBox();
    void sealsAFileOnDiskAsItIsRead();
    void aFileThatChangedFailsItsPiece_data();
    void aFileThatChangedFailsItsPiece();
    void opensWhateverThePieces();
    void damagedBoxesGiveNoPlaintext();
    void openingKeepsTheLoopRunning();

private:
    // A fresh random key for each test object, used for both sealing and opening.
    const QByteArray _key = crypto::randomBytes(crypto::keySize);
};

void FileStreamsTest::sealsOneStandardBox_data()
{
    QTest::addColumn<qsizetype>("size");
    // Sizes at and around 2 MiB: empty, one byte, one short, exact, one over, and three pieces
    // with a 5-byte tail.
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
        // The size the source announces before reading must equal what it actually produces.
        QCOMPARE(box.size(), source.size());
        // The whole stream is one box, so the one-shot openAesGcm must open it.
        QCOMPARE(box.size(), size + crypto::sealOverhead);
        QVERIFY(crypto::openAesGcm(box, _key) == plaintext);
    }
    // Each upload has a nonce of its own.
    SealingSource first(plaintext, _key);
    SealingSource second(plaintext, _key);
    // The nonce is the first nonceSize bytes of the box; two uploads of the same bytes must not
    // share it.
    QVERIFY(drain(first, 0).first(crypto::nonceSize) != drain(second, 0).first(crypto::nonceSize));
}

void FileStreamsTest::sealsAFileOnDiskAsItIsRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("film.mkv"));
    const QByteArray plaintext = pattern((qsizetype(2) << 20) * 3 + 5);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(plaintext) == plaintext.size());
    file.close();
    for (const int held : {0, 3}) {
        // The file is read from disk as the source is drained, with the length given when it was
        // chosen.
        SealingSource source(FileContent::onDisk(path, plaintext.size()), _key);
        QCOMPARE(source.size(), plaintext.size() + crypto::sealOverhead);
        QVERIFY(crypto::openAesGcm(drain(source, held), _key) == plaintext);
    }
    QVERIFY(test::await(FileContent::onDisk(path, plaintext.size()).readAll()) == plaintext);
}

// The length told when the file was chosen no longer holds: the piece where that shows fails,
// and no box is made of what the file holds now.
void FileStreamsTest::aFileThatChangedFailsItsPiece_data()
{
    QTest::addColumn<qsizetype>("chosen");
    QTest::addColumn<qsizetype>("now"); // -1: gone
    constexpr qsizetype piece = qsizetype(2) << 20;
    // Example: chosen is 4 MiB + 9 but the file holds 4 MiB + 8, so two pieces read in full and
    // the third fails.
    QTest::newRow("cut short in its last piece") << 2 * piece + 9 << 2 * piece + 8;
    QTest::newRow("cut short in its first piece") << 2 * piece << qsizetype(100);
    QTest::newRow("grown") << piece + 1 << piece + 2;
    QTest::newRow("emptied") << qsizetype(7) << qsizetype(0);
    QTest::newRow("gone") << qsizetype(7) << qsizetype(-1);
}

void FileStreamsTest::aFileThatChangedFailsItsPiece()
{
    QFETCH(qsizetype, chosen);
    QFETCH(qsizetype, now);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    if (now >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pattern(now)) == now);
    }
    const FileContent content = FileContent::onDisk(path, chosen);
    SealingSource source(content, _key);
    QString failure;
    try {
        // An exception thrown in a worker reaches the caller as a QUnhandledException wrapping the
        // original one.
        drain(source, 0);
    } catch (const QUnhandledException &unhandled) {
        failure = friendlyError(unhandled.exception());
    }
    // Any of these cases must end in the same friendly message, not in a box sealed from the
    // file's present bytes.
    QCOMPARE(failure, QStringLiteral("无法读取文件"));
    try {
        // readAll must refuse the changed file too, with the same message.
        test::await(content.readAll());
        QFAIL("a changed file was read whole");
    } catch (const ApiException &e) {
        QCOMPARE(e.message(), QStringLiteral("无法读取文件"));
    }
}

void FileStreamsTest::opensWhateverThePieces()
{
    for (const qsizetype size : {0, 1, 5 << 20}) {
        const QByteArray plaintext = pattern(size);
        const QByteArray box = crypto::sealAesGcm(plaintext, _key, crypto::randomBytes(crypto::nonceSize));
        // Pieces of one byte, of 13 bytes (which divides none of these sizes), of 64 KiB, and the
        // whole box in one write.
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
    // Damaged forms: one bit flipped mid-body, the tag's last byte flipped, one byte cut off, only
    // 20 bytes, and nothing at all. Each must throw and give no plaintext.
    for (const QByteArray &damaged : {body, tag, box.first(box.size() - 1), box.first(20), QByteArray()}) {
        try {
            openThroughSink(damaged, _key, 4096);
            QFAIL("a damaged box opened");
        } catch (const CryptoAuthenticationError &) {
        }
    }
    try {
        // An intact box under the wrong key must fail the same way.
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
    // The timer fires only while the event loop runs, so ticks count how often events got through
    // during the wait.
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(20);
    // One write, so that all the work is left to the workers while the loop waits.
    OpeningSink sink(_key);
    sink.start(0, box.size());
    sink.write(box);
    QVERIFY(test::await(sink.finish()) == plaintext);
    // At a 20 ms interval, two ticks show the loop kept turning while the workers opened the box.
    QVERIFY2(ticks >= 2, "the event loop stalled while 200 MiB were opened");
}

QTEST_GUILESS_MAIN(FileStreamsTest)
#include "tst_file_streams.moc"
