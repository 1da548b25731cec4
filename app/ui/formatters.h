// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QDir>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace parlo {

// The current local time; tests hand in a fixed one.
using Clock = std::function<QDateTime()>;
QDateTime systemClock();

// 512 B, 1.5 KB, 3.0 MB, 1.25 GB (powers of two).
QString formatBytes(qint64 bytes);

// Hour and minute, two digits each: 09:05.
QString hm(const QDateTime &time);

// The time of one message: 14:02 today, 昨天 14:02, else 3月7日 14:02.
QString formatTime(const QDateTime &time, const QDateTime &now);

// The time in a list: 14:02 today, 昨天, 3/7 this year, else 2023/12/31;
// an invalid time (none known) gives "".
QString formatListTime(const QDateTime &time, const QDateTime &now);

// The formatters for views, reading the clock on each call.
class Formatters : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON

public:
    explicit Formatters(Clock clock = systemClock, QObject *parent = nullptr);
    static Formatters *create(QQmlEngine *, QJSEngine *) { return new Formatters; }

    Q_INVOKABLE QString bytes(qint64 bytes) const { return formatBytes(bytes); }
    Q_INVOKABLE QString time(const QDateTime &time) const { return formatTime(time, _clock()); }
    Q_INVOKABLE QString listTime(const QDateTime &time) const { return formatListTime(time, _clock()); }
    // A local file's path as the platform writes it.
    Q_INVOKABLE QString localPath(const QUrl &url) const
    {
        return QDir::toNativeSeparators(url.toLocalFile());
    }

private:
    Clock _clock;
};

} // namespace parlo
