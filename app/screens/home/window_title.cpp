// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/home/window_title.h"

#include "state/app_state.h"

namespace parlo {

// Builds the window title from the number of unread conversations and keeps it current by
// listening to the app state's unread book. For example, forUnread(3) gives "(3) Parlo", and zero
// or less gives "Parlo". _update emits textChanged only when the text differs.
QString WindowTitle::forUnread(int conversations)
{
    const QString name = QStringLiteral("Parlo");
    return conversations > 0 ? QStringLiteral("(%1) %2").arg(conversations).arg(name) : name;
}

void WindowTitle::setAppState(AppState *state)
{
    if (_appState == state)
        return;
    if (_appState)
        disconnect(&_appState->unread(), nullptr, this, nullptr);
    _appState = state;
    if (_appState)
        connect(&_appState->unread(), &UnreadBook::changed, this, &WindowTitle::_update);
    emit appStateChanged();
    _update();
}

void WindowTitle::_update()
{
    // With no app state the count is taken as zero, which gives the bare name.
    const QString text = forUnread(_appState ? _appState->unread().unreadConversations() : 0);
    if (_text == text)
        return;
    _text = text;
    emit textChanged();
}

} // namespace parlo
