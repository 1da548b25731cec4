// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notification_sink.h"
#include "state/app_state.h"
#include "state/message_notices.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqml.h>
#include <functional>
#include <memory>
#include <optional>

namespace parlo {

// Makes the one AppState reachable from every screen. It is created on the
// first lookup and lives as long as the engine; the command line, handed over
// before that, tells where it keeps its settings and session.
class AppStateProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(parlo::AppState *state READ state CONSTANT)
    Q_PROPERTY(QStringList arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)

public:
    using Factory = std::function<std::unique_ptr<AppState>()>;

    using QObject::QObject;

    AppState *state();

    QStringList arguments() const { return _arguments; }
    // Unusable options end the program with status 2, as the command-line client does.
    void setArguments(const QStringList &arguments);

    // Tests and the screenshot program build their own AppState (own server, own folders).
    static void setFactory(Factory factory);

signals:
    void argumentsChanged();

private:
    void _startNotices();

    QStringList _arguments;
    std::optional<QString> _profile;
    std::unique_ptr<AppState> _state;
    std::unique_ptr<NotificationSink> _notifier;
    std::unique_ptr<MessageNotices> _notices;
};

// AppState lives in the core library, which knows nothing of QML.
struct AppStateForeign {
    Q_GADGET
    QML_FOREIGN(parlo::AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_UNCREATABLE("AppState is reached through AppStateProvider.state")
};

} // namespace parlo
