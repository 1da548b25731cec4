// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_opener.h"

#include <QDir>
#include <string>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

namespace parlo::platform {
namespace {

QString systemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message = QString::fromWCharArray(text, qsizetype(length)).trimmed();
    LocalFree(text);
    return message.isEmpty() ? QString::number(code) : message;
}

} // namespace

// The shell says why a file could not be opened. Without its own dialog: the
// screen tells the user when no program takes the file.
OpenResult launchDefaultProgram(const QString &absolutePath)
{
    const std::wstring file = QDir::toNativeSeparators(absolutePath).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return {OpenResult::Outcome::Opened, {}};
    switch (const DWORD error = GetLastError()) {
    case ERROR_NO_ASSOCIATION:
        return {OpenResult::Outcome::NoProgram, {}};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return {OpenResult::Outcome::NotFound, {}};
    case ERROR_ACCESS_DENIED:
        return {OpenResult::Outcome::PermissionDenied, {}};
    default:
        return {OpenResult::Outcome::Failed, systemMessage(error)};
    }
}

} // namespace parlo::platform
