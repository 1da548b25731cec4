// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform_window.h"

#include <QQuickWindow>

#if defined(PARLO_HAVE_XCB)
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

namespace parlo::runner {

void prepareProcess() {}

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void adaptWindow(QQuickWindow *window)
{
#if defined(PARLO_HAVE_XCB)
    // Without a compositor X ignores the opacity that hides the window until its first
    // frame and shows what it has not drawn yet black: X fills it with the page's colour.
    // Only a window of the X platform is an X window: others (offscreen) may still
    // answer for an X connection of their own.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    const auto fill = [window, connection = x11->connection()] {
        const uint32_t pixel = window->color().rgba();
        xcb_change_window_attributes(connection, xcb_window_t(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
        xcb_flush(connection);
    };
    fill();
    QObject::connect(window, &QQuickWindow::colorChanged, window, fill);
#else
    Q_UNUSED(window);
#endif
}

} // namespace parlo::runner
