// SPDX-License-Identifier: GPL-3.0-or-later
// Which language the interface speaks for the system's languages, and the
// English translation built into the program.

#include "platform/ui_language.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace parlo;
using Language = UiLanguage::Language;
// Registering the enum lets it be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Language)

class UiLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void languageForTheSystem_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<Language>("expected");
        // Any Chinese variant gives Chinese. A language with no translation gives English. Only
        // the first entry counts, and C, POSIX or an empty list fall back to Chinese.
        QTest::newRow("simplified Chinese") << QStringList{"zh-CN", "zh", "zh-Hans-CN"} << Language::Chinese;
        QTest::newRow("traditional Chinese") << QStringList{"zh-TW"} << Language::Chinese;
        QTest::newRow("English") << QStringList{"en-GB"} << Language::English;
        QTest::newRow("German: no translation, so English") << QStringList{"de-DE"} << Language::English;
        QTest::newRow("the first one decides") << QStringList{"fr-FR", "zh-CN"} << Language::English;
        QTest::newRow("C names no language") << QStringList{"C"} << Language::Chinese;
        QTest::newRow("POSIX names no language") << QStringList{"POSIX"} << Language::Chinese;
        QTest::newRow("none at all") << QStringList{} << Language::Chinese;
    }
    void languageForTheSystem()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(Language, expected);
        // The system languages are passed in, so the result does not depend on the locale of the
        // machine running the test.
        QCOMPARE(UiLanguage::forSystem(uiLanguages), expected);
    }

    void switchesTheApplicationsTexts()
    {
        // The source strings are Chinese, so with no translation installed translate() returns
        // them unchanged.
        const auto text = [] { return QCoreApplication::translate("Errors", "网络异常，请稍后重试"); };
        QCOMPARE(text(), QStringLiteral("网络异常，请稍后重试"));
        UiLanguage language;
        // use() installs the built-in English translation for the whole application, so existing
        // translate() calls change their result.
        language.use(Language::English);
        QCOMPARE(text(), QStringLiteral("Network error. Please try again later."));
        // The plural form follows the %n count: 1 gives "item" and 3 gives "items".
        QCOMPARE(QCoreApplication::translate("StorageScreenState", "文件 · %n 项", nullptr, 1),
                 QStringLiteral("Files · 1 item"));
        QCOMPARE(QCoreApplication::translate("StorageScreenState", "文件 · %n 项", nullptr, 3),
                 QStringLiteral("Files · 3 items"));
        // Switching back removes the English texts; the source string returns, with %n still
        // filled in.
        language.use(Language::Chinese);
        QCOMPARE(text(), QStringLiteral("网络异常，请稍后重试"));
        QCOMPARE(QCoreApplication::translate("StorageScreenState", "文件 · %n 项", nullptr, 3),
                 QStringLiteral("文件 · 3 项"));
    }
};

QTEST_GUILESS_MAIN(UiLanguageTest)
#include "test_ui_language.moc"
