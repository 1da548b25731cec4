// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notification_sink.h"

#include <QList>

namespace parlo::test {

// Keeps what would have been shown; `click` acts as the user clicking a notification.
class FakeNotificationSink : public NotificationSink {
public:
    void show(const DesktopNotice &notice) override { shown << notice; }
    void click(const QString &key) { emit activated(key); }

    QList<DesktopNotice> shown;
};

} // namespace parlo::test
