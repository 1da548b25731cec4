// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ui_language.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace parlo {

// The interface language of the views: the user's choice, else the system's.
// A change takes effect in the open window at once: the translation is
// swapped and the engine's bindings translate again.
class LanguageProvider : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Language)
    QML_SINGLETON
    // "" follows the system; "zh_CN" and "en" name a language.
    Q_PROPERTY(QString choice READ choice WRITE setChoice NOTIFY choiceChanged)

public:
    explicit LanguageProvider(QQmlEngine *engine, QObject *parent = nullptr);
    static LanguageProvider *create(QQmlEngine *engine, QJSEngine *) { return new LanguageProvider(engine); }

    QString choice() const { return _choice; }
    void setChoice(const QString &choice);

signals:
    void choiceChanged();

private:
    void _apply();

    QPointer<QQmlEngine> _engine;
    UiLanguage _language;
    QString _choice;
};

} // namespace parlo
