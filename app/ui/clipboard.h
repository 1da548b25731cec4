#pragma once

#include <QString>

namespace parlo {

// The system clipboard, written only when the user asks to copy. Tests read it
// back through QGuiApplication::clipboard(), which works offscreen too.
void copyToClipboard(const QString &text);

} // namespace parlo
