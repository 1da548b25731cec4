// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QTranslator>
#include <memory>

namespace parlo {

// The language the interface speaks: Chinese, the language its texts are
// written in, or English through the translation built into the program.
class UiLanguage {
public:
    enum class Language { Chinese, English };

    // For the system's UI languages, most preferred first: Chinese for a Chinese
    // one and for a system that names no language (C, POSIX); English for any
    // other, the one translation there is.
    static Language forSystem(const QStringList &uiLanguages);
    static Language forSystem();

    // Puts the translation of `language` in place of the one in use; the
    // application then receives QEvent::LanguageChange.
    void use(Language language);
    // The language the texts are in now.
    Language current() const { return _current; }

private:
    std::unique_ptr<QTranslator> _translator;
    Language _current = Language::Chinese;
};

} // namespace parlo
