// SPDX-License-Identifier: GPL-3.0-or-later
// The QR code item as a phone's camera sees it: the painted picture decodes to
// exactly the text it was given.

#include "screens/trust/qr_code.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace parlo;

namespace {

// What zbarimg reads in the item's picture at `side` pixels; empty when nothing.
QString decoded(QrCode &code, int side)
{
    // The size is set before painting, and the image matches it pixel for pixel.
    code.setSize(QSizeF(side, side));
    QImage image(side, side, QImage::Format_RGB32);
    // The background is filled with the item's own fill color, so the area the item leaves
    // unpainted looks as it would on screen.
    image.fill(code.fillColor());
    {
        // The painter is scoped so that painting finishes before the image is saved.
        QPainter painter(&image);
        code.paint(&painter);
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("code.png"));
    if (!image.save(path))
        return {};
    QProcess zbar;
    // --raw prints only the decoded data and -q suppresses the summary, so standard output is just
    // the text.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    // If zbarimg takes over 30 seconds, or saving fails above, the result is empty and the
    // comparison fails.
    if (!zbar.waitForFinished(30000))
        return {};
    // trimmed drops the newline zbarimg prints after the data.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class QrCodeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The tests stop at once with this hint when zbarimg is not on the PATH.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(),
                 "zbarimg is missing: run scripts/setup");
    }

    void decodesToItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");
        // The 60-digit safety number is drawn at 184 pixels; the next row uses an odd side and
        // text containing a space.
        QTest::newRow("safety number")
            << QStringLiteral("818857681527985346540301607434440846965091477677433571515445") << 184;
        QTest::newRow("odd size") << QStringLiteral("05127 99001") << 151;
    }

    void decodesToItsText()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        QrCode code;
        code.setText(text);
        QCOMPARE(decoded(code, side), text);
    }

    void emptyTextDrawsNothing()
    {
        QrCode code;
        code.setText(QStringLiteral("12345"));
        // Setting a null text after a real one must clear the modules to 0 and paint nothing that
        // decodes.
        code.setText(QString());
        QCOMPARE(code.modulesPerSide(), 0);
        QCOMPARE(decoded(code, 120), QString());
    }
};

// QTEST_MAIN is used instead of the GUI-less form, so the item is painted under an application
// with GUI support.
QTEST_MAIN(QrCodeTest)
#include "tst_qr_code.moc"
