// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// Whether the desktop draws file and folder choosers of its own, through its
// platform theme (the desktop portal or a toolkit's). Where it does not, the
// app shows its own chooser rather than Qt's built-in one.
class DesktopDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool nativeFileDialogs READ nativeFileDialogs CONSTANT)
    Q_PROPERTY(QUrl homeFolder READ homeFolder CONSTANT)

public:
    using QObject::QObject;

    bool nativeFileDialogs() const;
    // Where a chooser starts when it is given no folder.
    static QUrl homeFolder();

    // The app's own chooser even where the desktop has one: tests and screenshots
    // show what every desktop without one sees. Set before the QML is loaded.
    static void forceOwnChooser(bool force);
};

} // namespace parlo
