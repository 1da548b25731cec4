// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/avatar_face.h"

#include <QTest>

using namespace parlo;

class TestAvatarFace : public QObject {
    Q_OBJECT

private slots:
    // The expected colours are entries of fixed::avatarPalette, whose order test_theme checks: the
    // empty name takes entry 0 and "?" as its initial, and abc's sum 294 gives 294 mod 8 = 6,
    // entry 6.
    void initialAndColor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("empty") << QString() << "?" << QRgb(0xFF5B8DEF);
        QTest::newRow("lower-case latin") << "abc"
                                          << "A" << QRgb(0xFFA06BD6);
        // Same code-unit sum modulo 8 as abc (294 and 302).
        QTest::newRow("same sum, same colour") << "bca"
                                               << "B" << QRgb(0xFFA06BD6);
        // Z, o and e sum to 90 + 111 + 101 = 302, and 302 mod 8 = 6, the same entry 6 as abc.
        QTest::newRow("sum 8 apart") << "Zoe"
                                     << "Z" << QRgb(0xFFA06BD6);
        QTest::newRow("chinese") << "张三"
                                 << "张" << QRgb(0xFF7C6BF0);
        // The initial is the whole first grapheme, the base letter and its combining mark
        // together, upper-cased.
        QTest::newRow("combining accent") << "e\u0301clair"
                                          << "E\u0301" << QRgb(0xFF7C6BF0);
        QTest::newRow("emoji with skin tone") << "👍🏽ok"
                                              << "👍🏽" << QRgb(0xFF4FA8D8);
        QTest::newRow("zwj family emoji") << "👨‍👩‍👧 family"
                                          << "👨‍👩‍👧" << QRgb(0xFFE0A33E);
        // A lone high surrogate is kept as its own initial. 0xD83D is 55357, and 55357 mod 8 = 5,
        // which picks palette entry 5.
        QTest::newRow("lone surrogate")
            << QString(QChar(0xD83D)) << QString(QChar(0xD83D)) << QRgb(0xFF4FA8D8);
    }
    void initialAndColor()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QFETCH(QRgb, color);
        AvatarFace face;
        face.setName(name);
        QCOMPARE(face.initial(), initial);
        QCOMPARE(face.color().rgba(), color);
    }

    // An absent or null presence hides the dot, yet both still report the offline colour.
    void presenceDot_data()
    {
        QTest::addColumn<QVariant>("online");
        QTest::addColumn<bool>("hasDot");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("absent") << QVariant() << false << QRgb(0xFFB0B0B5);
        QTest::newRow("null") << QVariant::fromValue(nullptr) << false << QRgb(0xFFB0B0B5);
        QTest::newRow("offline") << QVariant(false) << true << QRgb(0xFFB0B0B5);
        QTest::newRow("online") << QVariant(true) << true << QRgb(0xFF34C759);
    }
    void presenceDot()
    {
        QFETCH(QVariant, online);
        QFETCH(bool, hasDot);
        QFETCH(QRgb, color);
        AvatarFace face;
        face.setOnline(online);
        QCOMPARE(face.hasDot(), hasDot);
        QCOMPARE(face.dotColor().rgba(), color);
    }

    void dotReachesOnePixelPastTheEdges_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("diameter");
        for (const qreal size : {28.0, 40.0, 92.0})
            QTest::addRow("%g", size) << size << 0.3 * size;
    }
    // For size 40 the diameter is 12 and the dot's top-left sits at 29, so 29 + 12 = 41 reaches
    // one pixel past the edge.
    void dotReachesOnePixelPastTheEdges()
    {
        QFETCH(qreal, size);
        QFETCH(qreal, diameter);
        AvatarFace face;
        face.setSize(size);
        QCOMPARE(face.dotDiameter(), diameter);
        QCOMPARE(face.dotPosition().x() + diameter, size + 1);
        QCOMPARE(face.dotPosition().y() + diameter, size + 1);
    }

    void changesAreAnnounced()
    {
        AvatarFace face;
        // Presence is set to "none" before connecting, so only the later changes are counted.
        face.setOnline(QVariant());
        int onlineChanges = 0;
        connect(&face, &AvatarFace::onlineChanged, this, [&] { ++onlineChanges; });
        face.setOnline(false);
        // Setting the same value again emits nothing.
        face.setOnline(false);
        QCOMPARE(onlineChanges, 1);
        // false and "no presence" differ although both convert to false.
        face.setOnline(QVariant());
        QCOMPARE(onlineChanges, 2);
        QVERIFY(!face.hasDot());
    }
};

// Runs under a core application, since nothing here needs a window system.
QTEST_GUILESS_MAIN(TestAvatarFace)
#include "test_avatar_face.moc"
