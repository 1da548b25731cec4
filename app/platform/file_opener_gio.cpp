// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_opener.h"

#include <QUrl>
#include <gio/gio.h>
#include <memory>

namespace parlo::platform {
namespace {

OpenResult failure(const GError &error)
{
    if (error.domain == G_IO_ERROR) {
        switch (error.code) {
        case G_IO_ERROR_NOT_SUPPORTED: // no application is registered for the kind
            return {OpenResult::Outcome::NoProgram, {}};
        case G_IO_ERROR_NOT_FOUND:
            return {OpenResult::Outcome::NotFound, {}};
        case G_IO_ERROR_PERMISSION_DENIED:
            return {OpenResult::Outcome::PermissionDenied, {}};
        default:
            break;
        }
    }
    return {OpenResult::Outcome::Failed, QString::fromUtf8(error.message)};
}

} // namespace

// GIO follows the desktop's choice of default programs and, unlike the desktop
// services, says why a file could not be opened.
OpenResult launchDefaultProgram(const QString &absolutePath)
{
    const QByteArray uri = QUrl::fromLocalFile(absolutePath).toEncoded();
    GError *error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error))
        return {OpenResult::Outcome::Opened, {}};
    const std::unique_ptr<GError, decltype(&g_error_free)> owned(error, &g_error_free);
    return failure(*error);
}

} // namespace parlo::platform
