// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// Writes the system clipboard; only ever when the user asks to copy. True once it
// holds `text`, false when it refused it. Works offscreen too, where tests read it.
bool copyToClipboard(const QString &text);

// The system clipboard for views.
class Clipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool copy(const QString &text) const { return copyToClipboard(text); }
};

} // namespace parlo
