// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRegularExpression>
#include <QTest>

// Any warning from the app's own QML (a TypeError in a handler, a binding that cannot
// be assigned) fails the running test: such a fault shows nothing on screen, and the
// action it was for silently does not happen. Called from a test class's init().
inline void failOnQmlWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/Parlo/")));
}
