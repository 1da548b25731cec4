// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform_components.h"

#include "platform/folders.h"

#include <QDebug>
#include <QDir>
#include <QLibraryInfo>
#include <exception>
#include <stdexcept>

namespace parlo {
namespace {

void requireFolder(const QString &folder, const char *what)
{
    // An empty path means the platform reported no such folder.
    if (folder.isEmpty())
        throw std::runtime_error(std::string("no ") + what + " folder on this system");
}

} // namespace

std::vector<PlatformComponent> platformComponents()
{
    return {
        {QStringLiteral("file dialogs"),
         [] {
             // The module counts as installed when its qmldir is in Qt's QML imports folder.
             const QDir imports(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
             if (!imports.exists(QStringLiteral("QtQuick/Dialogs/qmldir")))
                 throw std::runtime_error("the QtQuick.Dialogs module is not installed");
         }},
        {QStringLiteral("standard folders"),
         [] {
             // Downloads are checked first, so a system with neither folder reports only the
             // download folder.
             requireFolder(platform::downloadFolder(), "download");
             requireFolder(platform::documentsFolder(), "documents");
         }},
        {QStringLiteral("preferences store"),
         [] {
             const QString folder = platform::preferencesFolder();
             // mkpath also succeeds when the folder already exists, so this checks that the folder
             // exists or can be made, not that it is new.
             if (folder.isEmpty() || !QDir().mkpath(folder))
                 throw std::runtime_error("the per-user preferences folder cannot be created");
         }},
    };
}

void registerPlatformComponents(const std::vector<PlatformComponent> &components)
{
    // Components are installed in vector order: file dialogs, then standard folders, then the
    // preferences store.
    for (const PlatformComponent &component : components) {
        try {
            component.install();
        } catch (const std::exception &error) {
            // noquote prints the text without surrounding quotes; the loop then goes on to the
            // next component.
            qDebug().noquote() << QStringLiteral("%1 failed to register: %2. The application may not work as "
                                                 "expected until this component is removed.")
                                      .arg(component.name, QString::fromUtf8(error.what()));
        }
    }
}

} // namespace parlo
