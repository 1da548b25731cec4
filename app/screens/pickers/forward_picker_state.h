// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/pickers/device_list_state.h"
#include "screens/pickers/forward_friend_model.h"
#include "screens/pickers/forward_target.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// Where a message may be forwarded: the friends, shown once the device request
// has ended, and the account's other devices. Each choice becomes a ForwardTarget.
class ForwardPickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(parlo::DeviceListState *request READ request CONSTANT)
    Q_PROPERTY(parlo::ForwardFriendModel *friends READ friends CONSTANT)
    // No friend, no device and no failure to tell: "暂无可转发的目标".
    Q_PROPERTY(bool nothingToOffer READ nothingToOffer NOTIFY nothingToOfferChanged)

public:
    explicit ForwardPickerState(QObject *parent = nullptr);

    AppState *appState() const { return _request.appState(); }
    void setAppState(AppState *state);
    DeviceListState *request() { return &_request; }
    ForwardFriendModel *friends() { return &_friends; }
    bool nothingToOffer() const;

    Q_INVOKABLE void open() { _request.open(); }
    Q_INVOKABLE void close() { _request.close(); }
    Q_INVOKABLE parlo::ForwardTarget friendTarget(int row) const;
    Q_INVOKABLE parlo::ForwardTarget deviceTarget(int row) const;

signals:
    void appStateChanged();
    void nothingToOfferChanged();

private:
    DeviceListState _request;
    ForwardFriendModel _friends;
};

} // namespace parlo
