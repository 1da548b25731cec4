// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QQuickWindow;

namespace parlo::bench {

// Resident size of this process in KiB.
long long residentKib();

// On the window's first frame prints "frame", then "rss KIB", and quits the application.
void reportFirstFrame(QQuickWindow *window);

} // namespace parlo::bench
