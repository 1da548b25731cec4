// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/app_window_focus.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace parlo {

WindowFocus appWindowFocus()
{
    // The first function tells whether this application is the active one; the second brings
    // forward only the first visible Qt Quick window, restoring it from minimized first, and does
    // nothing when none is visible.
    return {
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
        [] {
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                // Hidden windows and windows that are not Qt Quick windows are skipped.
                if (!qobject_cast<QQuickWindow *>(window) || !window->isVisible())
                    continue;
                if (window->windowStates() & Qt::WindowMinimized)
                    window->showNormal();
                window->raise();
                window->requestActivate();
                return;
            }
        },
    };
}

} // namespace parlo
