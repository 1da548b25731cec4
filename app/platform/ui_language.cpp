// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui_language.h"

#include <QCoreApplication>
#include <QLocale>

namespace parlo {

UiLanguage::Language UiLanguage::forSystem(const QStringList &uiLanguages)
{
    // value(0) yields an empty string for an empty list, so a system naming no languages gets
    // Chinese.
    const QString first = uiLanguages.value(0);
    // Only the first entry counts: ["en-US", "zh-CN"] gives English, and "ZH-tw" gives Chinese
    // because the prefix check ignores case.
    if (first.isEmpty() || first == QLatin1String("C") || first.startsWith(QLatin1String("POSIX")) ||
        first.startsWith(QLatin1String("zh"), Qt::CaseInsensitive))
        return Language::Chinese;
    return Language::English;
}

UiLanguage::Language UiLanguage::forSystem()
{
    return forSystem(QLocale::system().uiLanguages());
}

void UiLanguage::use(Language language)
{
    // The old translator is removed before it is destroyed, so the application never holds a
    // dangling one.
    if (_translator) {
        QCoreApplication::removeTranslator(_translator.get());
        _translator.reset();
    }
    // Chinese is set first, so if loading or installing fails, current() still reports the
    // language the texts are really in.
    _current = Language::Chinese;
    if (language == Language::Chinese)
        return;
    // Without its translation (never in a sound build) the texts stay Chinese.
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral(":/i18n/parlo_en.qm")) &&
        QCoreApplication::installTranslator(translator.get())) {
        // The unique_ptr keeps the translator alive for as long as it is installed.
        _translator = std::move(translator);
        _current = language;
    }
}

} // namespace parlo
