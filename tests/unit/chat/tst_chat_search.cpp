// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/chat_search.h"

#include <QTest>

using namespace parlo;

using Ranges = QList<ChatSearch::Range>;
// Registers Range with the meta-type system, so the data table can hold a column of Ranges.
Q_DECLARE_METATYPE(parlo::ChatSearch::Range)

// Where a query is found in a text: folded alike for case and width, reported as
// ranges of the text as it is shown.
class ChatSearchTest : public QObject {
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        // Each range is {start, length} in UTF-16 units of the shown text; in "今天天气很好，天气晴", 天气
        // sits at 2 and at 7, each 2 long.
        QTest::addColumn<Ranges>("found");

        QTest::newRow("case") << "Hello world"
                              << "hello" << Ranges{{0, 5}};
        QTest::newRow("query in capitals") << "say hello"
                                           << "HELLO" << Ranges{{4, 5}};
        QTest::newRow("full-width letters") << "说 Ｈｅｌｌｏ 吧"
                                            << "hello" << Ranges{{2, 5}};
        QTest::newRow("full-width query") << "hello there"
                                          << "ＨＥＬＬＯ" << Ranges{{0, 5}};
        QTest::newRow("chinese") << "今天天气很好，天气晴"
                                 << "天气" << Ranges{{2, 2}, {7, 2}};
        QTest::newRow("every occurrence") << "abcabc"
                                          << "bc" << Ranges{{1, 2}, {4, 2}};
        // Searching goes on after the end of each match, so "aa" in "aaaa" is found at 0 and 2,
        // never at 1.
        QTest::newRow("no overlap") << "aaaa"
                                    << "aa" << Ranges{{0, 2}, {2, 2}};
        QTest::newRow("greek capitals") << "καλή Σοφία"
                                        << "ΣΟΦΊΑ" << Ranges{{5, 5}};
        // The length is measured in the text, not the query: the single character ﬁ makes the
        // match 3 long, though "file" has 4.
        QTest::newRow("ligature") << "the ﬁle"
                                  << "file" << Ranges{{4, 3}};
        // e plus a combining accent is two units in the text, so the match is 5 long for the 4
        // characters of the query.
        QTest::newRow("combining accent") << "cafe\u0301 au lait"
                                          << "café" << Ranges{{0, 5}};
        // The emoji takes two UTF-16 units, so the space is at 2 and "party" starts at 3.
        QTest::newRow("after an emoji") << "🎉 party"
                                        << "party" << Ranges{{3, 5}};
        // The query is trimmed and its inner runs of spaces match one space: "be found" at 3, 8
        // long.
        QTest::newRow("spaces around the query") << "to be found"
                                                 << "  be  found " << Ranges{{3, 8}};
        QTest::newRow("not there") << "hello"
                                   << "help" << Ranges{};
        // A query of only spaces finds nothing.
        QTest::newRow("blank query") << "hello"
                                     << "   " << Ranges{};
        QTest::newRow("empty text") << ""
                                    << "a" << Ranges{};
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(Ranges, found);
        // The expected ranges must match in count and in order.
        QCOMPARE(ChatSearch::find(text, query), found);
    }
};

QTEST_GUILESS_MAIN(ChatSearchTest)
#include "tst_chat_search.moc"
