#include "platform_window.h"

namespace parlo::runner {

void prepareProcess() {}

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void adaptWindow(QQuickWindow *) {}

} // namespace parlo::runner
