// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/language_provider.h"

#include <QQmlEngine>

namespace parlo {
namespace {

UiLanguage::Language languageFor(const QString &choice)
{
    if (choice == QLatin1String("en"))
        return UiLanguage::Language::English;
    if (choice == QLatin1String("zh_CN"))
        return UiLanguage::Language::Chinese;
    return UiLanguage::forSystem();
}

} // namespace

LanguageProvider::LanguageProvider(QQmlEngine *engine, QObject *parent) : QObject(parent), _engine(engine)
{
    _language.use(languageFor(_choice));
}

void LanguageProvider::setChoice(const QString &choice)
{
    if (_choice == choice)
        return;
    _choice = choice;
    emit choiceChanged();
    // Retranslating evaluates every binding again: not from inside the binding
    // that may be writing this choice.
    QMetaObject::invokeMethod(this, &LanguageProvider::_apply, Qt::QueuedConnection);
}

void LanguageProvider::_apply()
{
    const UiLanguage::Language language = languageFor(_choice);
    if (language == _language.current())
        return;
    _language.use(language);
    if (_engine)
        _engine->retranslate();
}

} // namespace parlo
