// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

namespace parlo {

// One desktop notification. A later one with the same key replaces it in place.
struct DesktopNotice {
    QString key;
    QString title;
    QString body;
    bool operator==(const DesktopNotice &) const = default;
};

// Where desktop notifications go: the system's notification service, or a test's list.
class NotificationSink : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void show(const DesktopNotice &notice) = 0;

signals:
    // The user clicked the notification with this key.
    void activated(const QString &key);
};

} // namespace parlo
