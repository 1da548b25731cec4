// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// What assistive technology learns of a text field that hides what is typed:
// its name (the hint), that it is a password field, and how many characters it
// holds, never the characters. Qt Quick's own interface reports the clear text
// as the value and drops the field's name. Declare one inside the field:
// `PasswordAccess { field: field }`; it acts only while the field hides its text.
class PasswordAccess : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *field READ field WRITE setField NOTIFY fieldChanged)

public:
    using QObject::QObject;

    QQuickItem *field() const { return _field; }
    void setField(QQuickItem *field);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void fieldChanged();

private slots:
    void _take();

private:
    QPointer<QQuickItem> _field;
    bool _complete = false;
};

} // namespace parlo
