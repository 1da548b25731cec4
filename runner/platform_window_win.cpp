// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch.h"
#include "platform_window.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>
#include <dwmapi.h>
#include <io.h>
#include <iostream>
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

namespace parlo::runner {
namespace {

// Attribute id passed to DwmSetWindowAttribute together with a BOOL that turns the immersive dark
// title bar on or off.
constexpr DWORD immersiveDarkModeAttribute = 20;

// Reads the per-user DWORD AppsUseLightTheme; RRF_RT_REG_DWORD accepts only a DWORD, so a missing
// key or a value of another type gives nullopt rather than 0, and the caller can tell "no setting"
// from a dark setting.
std::optional<unsigned long> appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// The attribute is set only when darkTitleBar returns a value; otherwise the window keeps whatever
// title bar the system gives it.
void applyTitleBarTheme(HWND hwnd)
{
    if (const auto dark = darkTitleBar(appsUseLightTheme())) {
        const BOOL enabled = *dark ? TRUE : FALSE;
        DwmSetWindowAttribute(hwnd, immersiveDarkModeAttribute, &enabled, sizeof(enabled));
    }
}

// Follows the system theme while the program runs.
class ColorizationFilter final : public QAbstractNativeEventFilter {
public:
    explicit ColorizationFilter(HWND hwnd) : _hwnd(hwnd) {}
    // Always returns false so Qt still handles every message; only a colorization change sent to
    // this one window reapplies the title bar theme.
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *msg = static_cast<MSG *>(message);
        if (msg->hwnd == _hwnd && msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
            applyTitleBarTheme(_hwnd);
        return false;
    }

private:
    HWND _hwnd;
};

// Opens a fresh console and reopens stdout and stderr on it; sync_with_stdio keeps the C++ streams
// in step with the reopened C streams.
void redirectToNewConsole()
{
    if (!AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

} // namespace

void prepareProcess()
{
    // Output goes to the console of the launching shell when there is one; a new console is opened
    // only under a debugger, so a launch without a parent console stays without one.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        redirectToNewConsole();
    // Apartment-threaded COM on the main thread, set before any other COM use; the result is not
    // checked.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

QStringList commandLineArguments(int, char **)
{
    QStringList arguments;
    int count = 0;
    // Ignores argc and argv and splits the wide command line instead, so arguments keep characters
    // outside the local code page; index 0 is the program and is skipped.
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return arguments;
    for (int i = 1; i < count; ++i) {
        // wchar_t is 16 bits on Windows, so the cast reads the same UTF-16 code units.
        const std::u16string_view wide(reinterpret_cast<const char16_t *>(argv[i]));
        arguments.append(QString::fromStdString(utf16ToUtf8(wide)));
    }
    LocalFree(argv);
    return arguments;
}

void adaptWindow(QQuickWindow *window)
{
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    // Place the window in physical pixels of the monitor nearest to its origin.
    const HMONITOR monitor =
        MonitorFromPoint(POINT{windowOrigin.x(), windowOrigin.y()}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = baseDpi;
    UINT dpiY = baseDpi;
    // Loaded at run time: where Shcore.dll or GetDpiForMonitor is missing, both DPI values stay
    // baseDpi; 0 asks for the effective DPI.
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
        // Through a generic function pointer: the procedure's real type is not FARPROC's.
        if (auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor"))))
            getDpi(monitor, 0, &dpiX, &dpiY);
        FreeLibrary(shcore);
    }
    const PhysicalGeometry geometry = scaleToDpi(windowOrigin, windowSize, int(dpiX));
    // Only moves and sizes the window: z-order and activation are left alone.
    SetWindowPos(hwnd, nullptr, geometry.origin.x(), geometry.origin.y(), geometry.size.width(),
                 geometry.size.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    applyTitleBarTheme(hwnd);
    // Installed after the first apply, so later theme changes also reach the title bar.
    qApp->installNativeEventFilter(new ColorizationFilter(hwnd));
}

} // namespace parlo::runner
