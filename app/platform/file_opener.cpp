#include "platform/file_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace parlo::platform {

OpenResult openWithDefaultProgram(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {OpenResult::Outcome::NotFound, {}};
    if (!info.isReadable())
        return {OpenResult::Outcome::PermissionDenied, {}};
    // The desktop tells only whether a program took the file.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return {OpenResult::Outcome::NoProgram, {}};
    return {OpenResult::Outcome::Opened, {}};
}

} // namespace parlo::platform
