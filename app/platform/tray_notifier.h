// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notification_sink.h"

#include <memory>

namespace parlo {

class TrayIcon;

// Desktop notifications on Windows: the message of the application's icon in the
// notification area. Windows shows one message at a time, so each notice replaces the
// one shown, and a click on it reports the key of the last one shown. The icon
// appears with the first notice and goes with this object.
class TrayNotifier : public NotificationSink {
    Q_OBJECT

public:
    explicit TrayNotifier(QObject *parent = nullptr);
    ~TrayNotifier() override;

    void show(const DesktopNotice &notice) override;

private:
    void _onClicked();

    std::unique_ptr<TrayIcon> _icon;
    QString _shownKey;
};

} // namespace parlo
