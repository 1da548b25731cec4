// SPDX-License-Identifier: GPL-3.0-or-later
// parlo-cli [OPTIONS] COMMAND [ARGUMENTS]: the Parlo client on the command line,
// over the same core as the app. `parlo-cli --help` describes it.

#include "platform/ui_language.h"
#include "program.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

QCoro::Task<> runAndExit(QStringList words)
{
    const int status = co_await parlo::cli::runProgram(std::move(words));
    QCoreApplication::exit(status);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The app's names: without a profile, both share the per-user store.
    QCoreApplication::setApplicationName(QStringLiteral("Parlo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Parlo"));
    // The error texts of the shared core speak the system's language, as in the app.
    parlo::UiLanguage language;
    language.use(parlo::UiLanguage::forSystem());
    QStringList words = QCoreApplication::arguments();
    words.removeFirst();
    // Started inside the loop, so that its exit status always reaches exec().
    QTimer::singleShot(0, &app, [words] { runAndExit(words); });
    return QCoreApplication::exec();
}
