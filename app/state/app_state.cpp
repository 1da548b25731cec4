#include "state/app_state.h"

namespace parlo {

AppState::AppState(StorageLocation storage, QObject *parent)
    : QObject(parent), _settings(storage), _sessionStore(storage)
{
}

QCoro::Task<> AppState::loadSettings()
{
    _deviceId = co_await _settings.deviceId();
    if (!_deviceId) {
        _deviceId = SettingsStore::_generateDeviceId();
        co_await _settings.setDeviceId(_deviceId);
    }
    _deviceName = co_await _settings.deviceName();
    if (!_deviceName) {
        _deviceName = SettingsStore::defaultDeviceName();
        co_await _settings.setDeviceName(_deviceName);
    }
    _fileDir = co_await _settings.fileDir();
    _imageDir = co_await _settings.imageDir();
    emit changed();
}

QCoro::Task<bool> AppState::restoreSession()
{
    std::optional<SessionData> stored = co_await _sessionStore.load();
    if (!stored)
        co_return false;
    _startSession(std::move(*stored));
    co_return true;
}

void AppState::_startSession(SessionData session)
{
    _session = std::move(session);
    emit changed();
}

} // namespace parlo
