#include "auth_gate.h"

#include "app_state_provider.h"
#include "state/app_state.h"

#include <QQuickWindow>

namespace parlo {

void AuthGateState::setView(QQuickItem *view)
{
    if (_view == view)
        return;
    _view = view;
    emit viewChanged();
    if (_view) {
        connect(_view, &QQuickItem::windowChanged, this, &AuthGateState::_awaitFirstFrame);
        _awaitFirstFrame();
    }
}

void AuthGateState::setProvider(AppStateProvider *provider)
{
    if (_provider == provider)
        return;
    _provider = provider;
    emit providerChanged();
}

void AuthGateState::_awaitFirstFrame()
{
    QQuickWindow *window = _view ? _view->window() : nullptr;
    if (!window || _restoreScheduled)
        return;
    _restoreScheduled = true;
    connect(
        window, &QQuickWindow::frameSwapped, this, [this] { _restore(); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

QCoro::Task<> AuthGateState::_restore()
{
    QPointer<AuthGateState> self(this);
    if (!_provider)
        co_return;
    AppState *state = _provider->state();
    try {
        co_await state->loadSettings();
        if (!self)
            co_return;
        co_await state->restoreSession();
    } catch (...) {
        // Nothing to show: without settings or a session the gate offers sign-in.
    }
    if (!self)
        co_return;
    _restoring = false;
    emit restoringChanged();
}

} // namespace parlo
