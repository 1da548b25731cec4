// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host.h"

#include <QSysInfo>

namespace parlo::platform {

QString hostName()
{
    // Asked of the operating system on every call.
    return QSysInfo::machineHostName();
}

// Every system other than Windows and macOS, other Unix systems included, is reported as Linux in
// both the id and the label.
QString platformId()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

QString platformLabel()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Mac");
#else
    return QStringLiteral("Linux");
#endif
}

} // namespace parlo::platform
