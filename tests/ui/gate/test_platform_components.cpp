// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform_components.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <stdexcept>

using namespace parlo;

class TestPlatformComponents : public QObject {
    Q_OBJECT

private slots:
    // Components install in list order; a throwing one is reported at debug level and skipped, and
    // the next still installs.
    void failureIsReportedAndTheNextStillRegisters()
    {
        QStringList installed;
        const std::vector<PlatformComponent> components{
            {QStringLiteral("dialogs"), [&] { installed << QStringLiteral("dialogs"); }},
            {QStringLiteral("folders"), [] { throw std::runtime_error("no folders here"); }},
            {QStringLiteral("preferences"), [&] { installed << QStringLiteral("preferences"); }},
        };
        // The message must be emitted, or the test fails; the expected text joins the component
        // name with the exception's message.
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression(QStringLiteral("^folders failed to register: no folders here\\. "
                                                          "The application may not work as expected")));
        registerPlatformComponents(components);
        QCOMPARE(installed, (QStringList{QStringLiteral("dialogs"), QStringLiteral("preferences")}));
    }

    void componentsOfThisMachineRegisterInOrder()
    {
        // The names and their order are fixed.
        const std::vector<PlatformComponent> components = platformComponents();
        QStringList names;
        for (const PlatformComponent &component : components)
            names << component.name;
        QCOMPARE(names, (QStringList{QStringLiteral("file dialogs"), QStringLiteral("standard folders"),
                                     QStringLiteral("preferences store")}));
        // Test mode points standard folders at test locations, so installing here does not touch
        // the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        for (const PlatformComponent &component : components)
            QVERIFY_THROWS_NO_EXCEPTION(component.install());
    }
};

QTEST_MAIN(TestPlatformComponents)
#include "test_platform_components.moc"
