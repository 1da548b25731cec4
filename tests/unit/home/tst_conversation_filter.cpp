// SPDX-License-Identifier: GPL-3.0-or-later
// The search over the conversation list: which rows a query lets through, and
// that typing narrows the list row by row instead of resetting it.

#include "screens/home/conversation_filter_model.h"
#include "screens/home/conversation_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using namespace parlo;

namespace {

// Rows as the conversation list gives them: display name (a nickname or the
// user name) and user name.
void addRow(QStandardItemModel &source, const QString &displayName, const QString &username)
{
    // Both roles sit on one item in column 0, where the filter reads them.
    auto *item = new QStandardItem;
    item->setData(displayName, ConversationListModel::DisplayNameRole);
    item->setData(username, ConversationListModel::UsernameRole);
    // appendRow signals an insert, which the filter follows without a reset.
    source.appendRow(item);
}

QStringList shownNames(const QAbstractItemModel &model)
{
    QStringList names;
    // Names are read through the filter, so the list shows which rows passed and in what order.
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data(ConversationListModel::DisplayNameRole).toString();
    return names;
}

} // namespace

class ConversationFilterTest : public QObject {
    Q_OBJECT

    QStandardItemModel _source;

private slots:
    // init runs before each test slot, so rows added or removed by one test never reach the next.
    void init()
    {
        _source.clear();
        addRow(_source, QStringLiteral("Alice Martin"), QStringLiteral("alice"));
        addRow(_source, QStringLiteral("王小明"), QStringLiteral("xiaoming"));
        addRow(_source, QStringLiteral("Émile"), QStringLiteral("emile_d"));
        addRow(_source, QStringLiteral("小林的笔记本"), QStringLiteral("xiaolin"));
        addRow(_source, QStringLiteral("Bob"), QStringLiteral("bob"));
    }

    void matchesNamesIgnoringCase_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        // Rows that pass keep their source order, so expected lists are written in that order.
        const QStringList all{QStringLiteral("Alice Martin"), QStringLiteral("王小明"),
                              QStringLiteral("Émile"), QStringLiteral("小林的笔记本"), QStringLiteral("Bob")};
        QTest::newRow("empty") << QString() << all;
        // The query is trimmed, so spaces alone show every row, just as an empty query does.
        QTest::newRow("blank") << QStringLiteral("   ") << all;
        QTest::newRow("display name, other case") << QStringLiteral("MARTIN") << QStringList{all[0]};
        QTest::newRow("surrounding spaces") << QStringLiteral(" alice ") << QStringList{all[0]};
        // Matches only the user name "xiaoming", ignoring case; the display name holds no Latin
        // letters.
        QTest::newRow("user name only") << QStringLiteral("XiaoMing") << QStringList{all[1]};
        QTest::newRow("Chinese substring") << QStringLiteral("小明") << QStringList{all[1]};
        QTest::newRow("Chinese in two names") << QStringLiteral("小") << QStringList{all[1], all[3]};
        // Case is ignored beyond ASCII too: "éMI" matches "Émile".
        QTest::newRow("accented, other case") << QStringLiteral("éMI") << QStringList{all[2]};
        // "xiao" is in two user names, so both Chinese display names pass.
        QTest::newRow("both names of several rows") << QStringLiteral("xiao") << QStringList{all[1], all[3]};
        QTest::newRow("nothing") << QStringLiteral("zed") << QStringList{};
    }

    void matchesNamesIgnoringCase()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        ConversationFilterModel filter;
        // The tester checks the filter's model rules on every change and fails the test through
        // QtTest when one breaks.
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSourceModel(&_source);
        filter.setQuery(query);
        QCOMPARE(shownNames(filter), shown);
    }

    void typingNarrowsWithoutReset()
    {
        ConversationFilterModel filter;
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSourceModel(&_source);
        QSignalSpy resets(&filter, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&filter, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&filter, &QAbstractItemModel::rowsInserted);
        QSignalSpy queries(&filter, &ConversationFilterModel::queryChanged);

        // "x" matches the user names "xiaoming" and "xiaolin" only.
        filter.setQuery(QStringLiteral("x"));
        QCOMPARE(shownNames(filter), (QStringList{QStringLiteral("王小明"), QStringLiteral("小林的笔记本")}));
        // Narrowing to "xiaol" drops the "xiaoming" row with rowsRemoved, not a reset.
        filter.setQuery(QStringLiteral("xiaol"));
        QCOMPARE(shownNames(filter), QStringList{QStringLiteral("小林的笔记本")});
        QVERIFY(removed.count() > 0);

        // A trailing space is typed text, not a new filter.
        const qsizetype removals = removed.count();
        filter.setQuery(QStringLiteral("xiaol "));
        QCOMPARE(removed.count(), removals);
        // Three queryChanged signals ("x", "xiaol", "xiaol "): the stored text changes with the
        // trailing space even though the rows do not.
        QCOMPARE(queries.count(), 3);

        // Clearing the query puts every row back by inserts, and no reset is emitted at any point.
        filter.setQuery(QString());
        QCOMPARE(filter.rowCount(), _source.rowCount());
        QVERIFY(inserted.count() > 0);
        QCOMPARE(resets.count(), 0);
    }

    void followsTheListWhileFiltered()
    {
        ConversationFilterModel filter;
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSourceModel(&_source);
        // "li" is in "Alice Martin" and in the user name "xiaolin".
        filter.setQuery(QStringLiteral("li"));
        QCOMPARE(shownNames(filter),
                 (QStringList{QStringLiteral("Alice Martin"), QStringLiteral("小林的笔记本")}));

        addRow(_source, QStringLiteral("Lina"), QStringLiteral("lina"));
        addRow(_source, QStringLiteral("Zoe"), QStringLiteral("zoe"));
        _source.removeRow(0);
        // "Lina" passes and "Zoe" does not, and the removed first row leaves the filtered list
        // too.
        QCOMPARE(shownNames(filter), (QStringList{QStringLiteral("小林的笔记本"), QStringLiteral("Lina")}));
        // A renamed row enters or leaves as its new name matches.
        _source.item(0)->setData(QStringLiteral("Eli"), ConversationListModel::DisplayNameRole);
        QCOMPARE(shownNames(filter), (QStringList{QStringLiteral("Eli"), QStringLiteral("小林的笔记本"),
                                                  QStringLiteral("Lina")}));
    }
};

QTEST_GUILESS_MAIN(ConversationFilterTest)
#include "tst_conversation_filter.moc"
