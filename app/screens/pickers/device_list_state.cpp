// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/pickers/device_list_state.h"

#include "state/app_state.h"
#include "utils/errors.h"

namespace parlo {

// Fetches the account's devices for a picker. open clears the list and starts a request, and close
// invalidates any request in flight. fetchDevices numbers each request, so only the latest reply
// that arrives while the picker is open, with this object still alive, sets the model, the error
// and the loading flag.
DeviceListState::DeviceListState(QObject *parent) : QObject(parent) {}

void DeviceListState::setAppState(AppState *state)
{
    if (_app == state)
        return;
    _app = state;
    emit appStateChanged();
}

void DeviceListState::open()
{
    _open = true;
    _devices.setDevices({});
    fetchDevices();
}

void DeviceListState::close()
{
    _open = false;
    // Bumping the counter makes a reply that is already on its way fail the request != _request
    // check.
    ++_request;
}

QCoro::Task<> DeviceListState::fetchDevices()
{
    if (!_open || !_app)
        co_return;
    const quint64 request = ++_request;
    _setLoading(true);
    _setError({});
    const QPointer<DeviceListState> self(this);
    QPointer<AppState> app = _app;
    std::optional<QList<DeviceRecord>> devices;
    QString error;
    try {
        const nlohmann::json list = co_await app->getDevices();
        QList<DeviceRecord> records;
        for (const nlohmann::json &record : list)
            records << DeviceRecord::fromJson(record);
        devices = std::move(records);
    } catch (const std::exception &e) {
        error = friendlyError(e);
    }
    if (!self || !_open || request != _request)
        co_return;
    // On failure the list keeps its previous rows and only the error text changes; success clears
    // the error with an empty string.
    if (devices)
        _devices.setDevices(*devices);
    _setError(error);
    _setLoading(false);
}

void DeviceListState::_setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    emit loadingChanged();
}

void DeviceListState::_setError(const QString &error)
{
    if (_error == error)
        return;
    _error = error;
    emit errorChanged();
}

} // namespace parlo
