// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui_language.h"
#include "ui/formatters.h"

#include <QTest>

using namespace parlo;

namespace {
// Parses an ISO date-time with no offset, which Qt reads as local time, so rows built from it
// follow the process's time zone.
QDateTime local(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}
} // namespace

class TestFormatters : public QObject {
    Q_OBJECT

private slots:
    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        // Below 1024 the count is printed whole with B. KB and MB take one decimal, GB two.
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("bytes") << qint64(512) << "512 B";
        QTest::newRow("last byte count") << qint64(1023) << "1023 B";
        QTest::newRow("one KB") << qint64(1024) << "1.0 KB";
        QTest::newRow("half KB") << qint64(1536) << "1.5 KB";
        // 1048575 bytes is 1023.999 KB. The unit is chosen from the raw count, so rounding gives
        // 1024.0 KB instead of 1.0 MB.
        QTest::newRow("rounds up to 1024.0 KB") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("one MB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("rounds up to 1024.0 MB") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("one GB") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("quarter GB") << qint64(1342177280) << "1.25 GB";
        QTest::newRow("200 MiB") << qint64(209715200) << "200.0 MB";
        // There is no larger unit: 5497558138880 / 1073741824 = 5120 GB.
        QTest::newRow("terabytes stay GB") << qint64(5497558138880) << "5120.00 GB";
    }
    void bytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(formatBytes(bytes), expected);
    }

    void hourMinute_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading zeros") << local("2024-06-15T09:05:00") << "09:05";
        // Seconds are dropped, not rounded, so 00:00:59 shows as 00:00.
        QTest::newRow("midnight") << local("2024-06-15T00:00:59") << "00:00";
        QTest::newRow("last minute") << local("2024-06-15T23:59:00") << "23:59";
        // 22:30 UTC is 00:30 of the next day in Berlin summer time.
        QTest::newRow("shown in local time")
            << QDateTime(QDate(2024, 6, 14), QTime(22, 30), Qt::UTC) << "00:30";
    }
    void hourMinute()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(hm(time), expected);
    }

    void times_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("list");
        // The message form shows the clock for today, "yesterday" plus the clock for yesterday,
        // and month, day and clock otherwise, never a year. The list form drops the clock once the
        // day is not today and adds the year only for earlier years.
        const QDateTime now = local("2024-06-15T12:00:00");
        QTest::newRow("today after midnight") << local("2024-06-15T00:05:00") << now << "00:05"
                                              << "00:05";
        QTest::newRow("later today") << local("2024-06-15T18:30:00") << now << "18:30"
                                     << "18:30";
        QTest::newRow("yesterday late") << local("2024-06-14T23:59:00") << now << "昨天 23:59"
                                        << "昨天";
        QTest::newRow("yesterday early") << local("2024-06-14T00:00:00") << now << "昨天 00:00"
                                         << "昨天";
        // Two days back already leaves "yesterday": the message names month and day, and the list
        // gives them as 6/13.
        QTest::newRow("two days ago") << local("2024-06-13T08:00:00") << now << "6月13日 08:00"
                                      << "6/13";
        QTest::newRow("new year this year") << local("2024-01-01T07:00:00") << now << "1月1日 07:00"
                                            << "1/1";
        // An earlier year changes only the list form, which gains the year; the message still
        // omits it.
        QTest::newRow("earlier year") << local("2023-01-05T08:00:00") << now << "1月5日 08:00"
                                      << "2023/1/5";
        QTest::newRow("new year's eve") << local("2023-12-31T22:10:00") << now << "12月31日 22:10"
                                        << "2023/12/31";
        // 22:30 UTC on 14 June is 00:30 on 15 June locally, so it counts as today: the day is
        // judged after conversion to local time.
        QTest::newRow("utc on the previous utc day")
            << QDateTime(QDate(2024, 6, 14), QTime(22, 30), Qt::UTC) << now << "00:30"
            << "00:30";
        // 31 March 2024 had 23 hours in Berlin: midnight minus 24 hours lands on 30 March.
        const QDateTime afterSpringShift = local("2024-04-01T10:00:00");
        // 31 March 00:30 lies on the day before 1 April, so it must stay "yesterday" even though
        // that day was an hour short.
        QTest::newRow("yesterday after spring shift")
            << local("2024-03-31T00:30:00") << afterSpringShift << "昨天 00:30"
            << "昨天";
        // 30 March 23:30 falls after 1 April's midnight minus 24 hours (30 March 23:00), so a
        // "yesterday" found by subtracting hours would wrongly take it in. It must show as a date.
        QTest::newRow("two days before spring shift")
            << local("2024-03-30T23:30:00") << afterSpringShift << "3月30日 23:30"
            << "3/30";
        // 27 October had 25 hours. 28 October's midnight minus 24 hours is 27 October 01:00, which
        // would leave 00:30 outside "yesterday".
        QTest::newRow("yesterday after autumn shift")
            << local("2024-10-27T00:30:00") << local("2024-10-28T00:10:00") << "昨天 00:30"
            << "昨天";
    }
    void times()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, message);
        QFETCH(QString, list);
        QCOMPARE(formatTime(time, now), message);
        QCOMPARE(formatListTime(time, now), list);
    }

    void absentListTimeIsEmpty()
    {
        // An invalid time yields an empty list label rather than a date.
        QCOMPARE(formatListTime(QDateTime(), local("2024-06-15T12:00:00")), QString());
    }

    void viewsReadTheInjectedClock()
    {
        QDateTime now = local("2024-06-15T12:00:00");
        // The clock lambda captures now by reference, so moving now below changes what later calls
        // see without a new Formatters. Each call reads the clock afresh.
        const Formatters format([&now] { return now; });
        const QDateTime time = local("2024-06-15T09:05:00");
        QCOMPARE(format.time(time), "09:05");
        QCOMPARE(format.listTime(time), "09:05");
        // One day later, the same time falls on yesterday.
        now = now.addDays(1);
        QCOMPARE(format.time(time), "昨天 09:05");
        QCOMPARE(format.listTime(time), "昨天");
        QCOMPARE(format.listTime(QDateTime()), QString());
        QCOMPARE(format.bytes(1536), "1.5 KB");
    }

    // In English the words are English and an older date names its month.
    void englishWords()
    {
        UiLanguage language;
        // The language is switched through UiLanguage, and the formatters read it at call time, as
        // the switch back below shows.
        language.use(UiLanguage::Language::English);
        const QDateTime now = local("2024-06-15T12:00:00");
        QCOMPARE(formatTime(local("2024-06-14T23:59:00"), now), "Yesterday 23:59");
        QCOMPARE(formatListTime(local("2024-06-14T23:59:00"), now), "Yesterday");
        QCOMPARE(formatTime(local("2024-06-13T08:00:00"), now), "Jun 13 08:00");
        // The list form of an older date is numeric and the same in both languages.
        QCOMPARE(formatListTime(local("2024-06-13T08:00:00"), now), "6/13");
        language.use(UiLanguage::Language::Chinese);
        QCOMPARE(formatTime(local("2024-06-13T08:00:00"), now), "6月13日 08:00");
    }
};

QTEST_GUILESS_MAIN(TestFormatters)
#include "test_formatters.moc"
