// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

class QQuickWindow;

// What the runner decides before the UI engine takes over, kept free of any
// window-system call so that every platform's build tests it.
namespace parlo::runner {

inline constexpr QPoint windowOrigin{10, 10};
inline constexpr QSize windowSize{1280, 720};
inline constexpr int baseDpi = 96;
// Longest argument the runner converts, in UTF-16 code units.
inline constexpr std::size_t maxArgumentUnits = 32767;

struct PhysicalGeometry {
    QPoint origin;
    QSize size;
};

// Logical (96-DPI) origin and size scaled to a monitor of `dpi`.
PhysicalGeometry scaleToDpi(QPoint origin, QSize size, int dpi);

// The title bar is dark when the system's "apps use light theme" value is 0;
// nothing when the value could not be read (the title bar keeps its default).
std::optional<bool> darkTitleBar(std::optional<unsigned long> appsUseLightTheme);

// UTF-16 to UTF-8; invalid UTF-16 (an unpaired surrogate) gives an empty string.
std::string utf16ToUtf8(std::u16string_view text);

// Keeps `window` invisible until it has drawn its first frame, then shows it.
void revealAfterFirstFrame(QQuickWindow *window);

} // namespace parlo::runner
