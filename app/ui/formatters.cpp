// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/formatters.h"

#include <QCoreApplication>

namespace parlo {

namespace {

enum class Day { Today, Yesterday, Earlier };

// Calendar days of the local clock; stepping the date (not subtracting
// 24 hours) keeps "yesterday" right on days with a daylight-saving shift.
Day dayOf(const QDate &date, const QDate &today)
{
    if (date == today)
        return Day::Today;
    if (date == today.addDays(-1))
        return Day::Yesterday;
    return Day::Earlier;
}

} // namespace

QDateTime systemClock()
{
    return QDateTime::currentDateTime();
}

QString formatBytes(qint64 bytes)
{
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = kb * 1024;
    constexpr qint64 gb = mb * 1024;
    if (bytes < kb)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < mb)
        return QStringLiteral("%1 KB").arg(double(bytes) / kb, 0, 'f', 1);
    if (bytes < gb)
        return QStringLiteral("%1 MB").arg(double(bytes) / mb, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / gb, 0, 'f', 2);
}

QString hm(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString formatTime(const QDateTime &time, const QDateTime &now)
{
    const QDate date = time.toLocalTime().date();
    switch (dayOf(date, now.toLocalTime().date())) {
    case Day::Today:
        return hm(time);
    case Day::Yesterday:
        //: A message time of yesterday: %1 is the hour and minute.
        return QCoreApplication::translate("Formatters", "昨天 %1").arg(hm(time));
    case Day::Earlier:
        break;
    }
    //: A date of a message before yesterday, as a date format: d is the day, M the month number, MMM the
    //: month's short name.
    const QString day = date.toString(QCoreApplication::translate("Formatters", "M月d日"));
    return QStringLiteral("%1 %2").arg(day, hm(time));
}

QString formatListTime(const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid())
        return {};
    const QDate date = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    switch (dayOf(date, today)) {
    case Day::Today:
        return hm(time);
    case Day::Yesterday:
        //: A day in the conversation list.
        return QCoreApplication::translate("Formatters", "昨天");
    case Day::Earlier:
        break;
    }
    if (date.year() == today.year())
        return QStringLiteral("%1/%2").arg(date.month()).arg(date.day());
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

Formatters::Formatters(Clock clock, QObject *parent) : QObject(parent), _clock(std::move(clock)) {}

} // namespace parlo
