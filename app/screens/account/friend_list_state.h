// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/account/friend_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// The friend list dialog: its rows and the removal of a friend. Results of a
// removal are shown only while the list is still `open`.
class FriendListState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(parlo::FriendListModel *friends READ friends CONSTANT)
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)

public:
    explicit FriendListState(QObject *parent = nullptr);

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    FriendListModel *friends() { return &_friends; }
    bool open() const { return _open; }
    void setOpen(bool open);

    // The question asked before the friend with that id is removed.
    Q_INVOKABLE QString confirmation(double friendId) const;
    // Removes the friend on the server; the chat history stays. A repeat while
    // that friend's removal runs does nothing.
    Q_INVOKABLE void removeFriend(double friendId);

signals:
    void appStateChanged();
    void openChanged();
    void toast(const QString &message);

private:
    QCoro::Task<> _removeFriend(qint64 id);

    QPointer<AppState> _appState;
    FriendListModel _friends;
    bool _open = false;
    QSet<qint64> _removing;
};

} // namespace parlo
