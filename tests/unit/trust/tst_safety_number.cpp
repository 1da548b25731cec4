// SPDX-License-Identifier: GPL-3.0-or-later
// The safety number's derivation: one number for both sides, a new one for any
// changed key or id, and the published format, so other clients can match it.

#include "crypto/crypto_errors.h"
#include "crypto/safety_number.h"

#include <QTest>
#include <algorithm>

using namespace parlo;

namespace {

QByteArray bytesFrom(int first)
{
    QByteArray bytes(32, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(first + i);
    return bytes;
}

const SafetyParty alice{7, bytesFrom(0)};
const SafetyParty bob{12, bytesFrom(32)};

} // namespace

Q_DECLARE_METATYPE(parlo::SafetyParty)

class SafetyNumberTest : public QObject {
    Q_OBJECT

private slots:
    void knownAnswer()
    {
        // Computed apart from this code, from the format's description alone.
        QCOMPARE(safetyNumber(alice, bob),
                 QStringLiteral("818857681527985346540301607434440846965091477677433571515445"));
    }

    void bothSidesAgree() { QCOMPARE(safetyNumber(alice, bob), safetyNumber(bob, alice)); }

    void anyChangeChangesIt_data()
    {
        QTest::addColumn<SafetyParty>("one");
        QTest::addColumn<SafetyParty>("other");
        QByteArray flipped = bob.publicKey;
        flipped[31] = char(flipped[31] ^ 1);
        QTest::newRow("peer key") << alice << SafetyParty{bob.userId, flipped};
        QTest::newRow("own key") << SafetyParty{alice.userId, bytesFrom(64)} << bob;
        QTest::newRow("peer id") << alice << SafetyParty{13, bob.publicKey};
        QTest::newRow("own id") << SafetyParty{8, alice.publicKey} << bob;
        // The ids order the halves: swapped ids are another number.
        QTest::newRow("ids swapped") << SafetyParty{12, alice.publicKey} << SafetyParty{7, bob.publicKey};
    }

    void anyChangeChangesIt()
    {
        QFETCH(SafetyParty, one);
        QFETCH(SafetyParty, other);
        QVERIFY(safetyNumber(one, other) != safetyNumber(alice, bob));
    }

    void ordersIdsAsNumbers()
    {
        // As text "9" would sort after "10"; as numbers the side with 9 comes first.
        const SafetyParty nine{9, bytesFrom(0)};
        const SafetyParty ten{10, bytesFrom(32)};
        const QString digits = safetyNumber(ten, nine);
        QCOMPARE(digits.left(30), safetyNumber(nine, SafetyParty{100, bytesFrom(96)}).left(30));
    }

    void sixtyDigitsInTwelveGroups()
    {
        const QString digits = safetyNumber(alice, bob);
        QCOMPARE(digits.size(), 60);
        QVERIFY(std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }));
        const QStringList groups = safetyNumberGroups(digits);
        QCOMPARE(groups.size(), 12);
        QCOMPARE(groups.join(QString()), digits);
        QVERIFY(std::all_of(groups.cbegin(), groups.cend(), [](const QString &g) { return g.size() == 5; }));
    }

    void refusesWrongKeySize()
    {
        QVERIFY_THROWS_EXCEPTION(CryptoArgumentError,
                                 safetyNumber(alice, SafetyParty{12, QByteArray(31, 'x')}));
    }
};

QTEST_GUILESS_MAIN(SafetyNumberTest)
#include "tst_safety_number.moc"
