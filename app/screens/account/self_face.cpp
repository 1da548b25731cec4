// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/account/self_face.h"

#include "state/app_state.h"
#include "state/follow_app_state.h"

namespace parlo {

void SelfFace::setAppState(AppState *state)
{
    if (!followAppState(_appState, state, this, &SelfFace::_sync))
        return;
    emit appStateChanged();
    _sync();
}

void SelfFace::reload()
{
    if (_appState && _appState->session())
        _reload();
}

QCoro::Task<> SelfFace::_reload()
{
    // Failures are swallowed by the profile itself; changes arrive through AppState.
    co_await _appState->loadProfile();
}

void SelfFace::_sync()
{
    QString name;
    QByteArray bytes;
    if (_appState && _appState->session()) {
        const std::optional<QString> &nickname = _appState->profile().nickname();
        name = nickname ? *nickname : _appState->session()->username;
        bytes = _appState->avatarOf(_appState->session()->userId).value_or(QByteArray());
    }
    if (name == _name && bytes == _pictureBytes)
        return;
    _name = name;
    // Decoded only when the bytes change: every list refresh announces a change.
    if (bytes != _pictureBytes) {
        _pictureBytes = bytes;
        _picture = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    }
    emit changed();
}

} // namespace parlo
