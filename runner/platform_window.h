// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QQuickWindow;

// The operating system's share of starting the program. Only Windows has
// work to do here (console, COM, wide-character arguments, DPI, title bar).
namespace parlo::runner {

// Console and COM; called first thing in main.
void prepareProcess();

// The arguments without the program name, as the system hands them over.
QStringList commandLineArguments(int argc, char **argv);

// Native adjustments of the top-level window before it is shown.
void adaptWindow(QQuickWindow *window);

} // namespace parlo::runner
