#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// The system clipboard for views.
class Clipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // True once the clipboard holds `text`; a clipboard that refused it gives false.
    Q_INVOKABLE bool copy(const QString &text) const;
};

} // namespace parlo
