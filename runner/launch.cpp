// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch.h"

#include <QQuickWindow>
#include <cmath>

namespace parlo::runner {

PhysicalGeometry scaleToDpi(QPoint origin, QSize size, int dpi)
{
    // Example: at 144 DPI the scale is 1.5, so 1280x720 at (10,10) becomes 1920x1080 at (15,15).
    const double scale = double(dpi) / baseDpi;
    const auto scaled = [scale](int value) { return int(std::lround(value * scale)); };
    return {QPoint(scaled(origin.x()), scaled(origin.y())),
            QSize(scaled(size.width()), scaled(size.height()))};
}

std::optional<bool> darkTitleBar(std::optional<unsigned long> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    // Only 0 means dark; any other value that was read means light.
    return *appsUseLightTheme == 0;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    // Longer input is cut first; a cut between the halves of a pair leaves an unpaired surrogate,
    // so the result is empty.
    text = text.substr(0, std::min(text.size(), maxArgumentUnits));
    std::string out;
    out.reserve(text.size() * 3);
    const auto put = [&out](char32_t c, int extra, unsigned lead) {
        // lead holds the length marker and the top bits; each further byte carries six bits under
        // 0x80.
        out.push_back(char(lead | (c >> (6 * extra))));
        for (int i = extra - 1; i >= 0; --i)
            out.push_back(char(0x80 | ((c >> (6 * i)) & 0x3F)));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return {};
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in
            // UTF-8.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        if (c < 0x80)
            out.push_back(char(c));
        else if (c < 0x800)
            put(c, 1, 0xC0);
        else if (c < 0x10000)
            put(c, 2, 0xE0);
        else
            put(c, 3, 0xF0);
    }
    return out;
}

void revealAfterFirstFrame(QQuickWindow *window)
{
    // A transparent window still renders; it becomes opaque once a frame is on screen,
    // so the user never sees an empty window.
    window->setOpacity(0.0);
    // Queued and single-shot, so opacity is set once after the first swap and later frames leave
    // it alone.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [window] { window->setOpacity(1.0); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->show();
}

} // namespace parlo::runner
