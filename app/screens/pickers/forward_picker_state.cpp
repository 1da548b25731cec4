// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/pickers/forward_picker_state.h"

#include "state/app_state.h"

#include <QCoreApplication>

namespace parlo {

// Joins a DeviceListState and a ForwardFriendModel under one app state for the forward picker, and
// turns a chosen row into a ForwardTarget. The constructor wires all four inputs of nothingToOffer
// to its change signal: loading, error, device count and friend count.
ForwardPickerState::ForwardPickerState(QObject *parent) : QObject(parent)
{
    for (const auto signal : {&DeviceListState::loadingChanged, &DeviceListState::errorChanged})
        connect(&_request, signal, this, &ForwardPickerState::nothingToOfferChanged);
    connect(_request.devices(), &DeviceListModel::countChanged, this,
            &ForwardPickerState::nothingToOfferChanged);
    connect(&_friends, &ForwardFriendModel::countChanged, this, &ForwardPickerState::nothingToOfferChanged);
}

void ForwardPickerState::setAppState(AppState *state)
{
    if (_request.appState() == state)
        return;
    _request.setAppState(state);
    _friends.setSource(state);
    emit appStateChanged();
}

bool ForwardPickerState::nothingToOffer() const
{
    return !_request.loading() && _friends.count() == 0 && _request.devices()->count() == 0 &&
           _request.error().isEmpty();
}

ForwardTarget ForwardPickerState::friendTarget(int row) const
{
    // An out-of-range row gives a default target: peer id 0, empty strings and no device id.
    if (row < 0 || row >= _friends.count())
        return {};
    const Friend &f = _friends.at(row);
    return {f.id, f.username, f.idPub, std::nullopt};
}

ForwardTarget ForwardPickerState::deviceTarget(int row) const
{
    const DeviceListModel *devices = _request.devices();
    if (row < 0 || row >= devices->count())
        return {};
    const DeviceRecord &device = devices->at(row);
    const AppState *app = _request.appState();
    // A local empty optional gives the reference something to bind to when there is no app state.
    const std::optional<SessionData> none;
    const std::optional<SessionData> &session = app ? app->session() : none;
    // An own device is reached through the user's own id and public key plus the picked device id.
    // Without a session the id is 0 and the key is empty.
    return {session ? session->userId : 0,
            device.hasName() ? *device.deviceName : QCoreApplication::translate("ForwardPickerState", "设备"),
            session ? session->keyPair.publicBase64() : QString(), device.deviceId};
}

} // namespace parlo
