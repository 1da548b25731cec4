#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace parlo {

bool Clipboard::copy(const QString &text) const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return clipboard->text() == text;
}

} // namespace parlo
