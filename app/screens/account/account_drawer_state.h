// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// The account drawer's header lines and its two actions that talk to the
// server. It lives with the home screen, so the invite codes claimed from a
// drawer that has closed meanwhile are still shown.
class AccountDrawerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString deviceLine READ deviceLine NOTIFY changed)
    // A claim is on its way; another waits for it.
    Q_PROPERTY(bool claiming READ claiming NOTIFY claimingChanged)

public:
    using QObject::QObject;

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    QString username() const;
    // The device name, or a note that there is none.
    QString deviceLine() const;
    bool claiming() const { return _claiming; }

    // Shows the codes the server hands out (nothing for none) or the failure.
    Q_INVOKABLE void claimInviteCode();
    // No confirmation: the gate shows the sign-in screen once it has ended.
    Q_INVOKABLE void logout();

signals:
    void appStateChanged();
    void changed();
    void claimingChanged();
    void inviteCodesClaimed(const QStringList &codes);
    void toast(const QString &message);

private:
    QCoro::Task<> _claimInviteCode();
    QCoro::Task<> _logout();

    void _setClaiming(bool claiming);

    QPointer<AppState> _appState;
    bool _claiming = false;
};

} // namespace parlo
