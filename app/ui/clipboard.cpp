#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace parlo {

void copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace parlo
