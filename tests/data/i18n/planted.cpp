// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>

// A marked text on a line of its own, as a long call is wrapped.
// clang-format off
/* "注释" in a comment is not shown. */
QString marked()
{
    return QCoreApplication::translate("Planted",
                                       "已标记");
}

QString unmarked(const QString &name)
{
    return QStringLiteral("已添加 ") + name;
}
