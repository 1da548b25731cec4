// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace parlo {

bool copyToClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // Reading the text back tells whether the clipboard took it; a platform that drops or replaces
    // it gives false.
    return clipboard->text() == text;
}

} // namespace parlo
