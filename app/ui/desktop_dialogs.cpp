// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/desktop_dialogs.h"

#include <QDir>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformtheme.h>

namespace parlo {
namespace {

// Process-wide, and written only by forceOwnChooser; nativeFileDialogs reads it on each call, but
// QML sees a CONSTANT property and reads it once.
bool forcedOwnChooser = false;

} // namespace

bool DesktopDialogs::nativeFileDialogs() const
{
    if (forcedOwnChooser)
        return false;
    // A missing platform theme counts as no desktop chooser.
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    return theme && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
}

QUrl DesktopDialogs::homeFolder()
{
    return QUrl::fromLocalFile(QDir::homePath());
}

void DesktopDialogs::forceOwnChooser(bool force)
{
    forcedOwnChooser = force;
}

} // namespace parlo
