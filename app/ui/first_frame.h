#pragma once

#include <functional>

class QObject;
class QQuickItem;

namespace parlo {

// Calls `done` once, on the event loop after the first frame of the window that
// shows `view` has been drawn (the view may not be in a window yet). Nothing is
// called once `receiver` is gone.
void afterFirstFrame(QQuickItem *view, QObject *receiver, std::function<void()> done);

} // namespace parlo
