// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QQuickItem;

namespace parlo {

// Runs `action` once, after the first frame of the window that shows `item`
// (waiting for the item to reach a window), unless `context` is gone by then.
void afterFirstFrame(QQuickItem *item, QObject *context, std::function<void()> action);

} // namespace parlo
