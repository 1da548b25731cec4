// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray_notifier.h"

#include <algorithm>
#include <functional>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

namespace parlo {

namespace {

constexpr UINT iconId = 1;
// What the shell sends the window about the icon and its messages.
constexpr UINT trayCallback = WM_APP + 1;
constexpr wchar_t windowClassName[] = L"ParloTrayNotifier";
// The program's icon in its resources.
constexpr WORD appIconResource = 101;

// `text` in a fixed field of the shell's structure, cut to fit without splitting a surrogate pair.
template <size_t N> void copyInto(wchar_t (&field)[N], const QString &text)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "the shell's text is UTF-16");
    qsizetype length = std::min(text.size(), qsizetype(N - 1));
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    std::copy_n(reinterpret_cast<const wchar_t *>(text.utf16()), length, field);
    field[length] = L'\0';
}

// The program's icon at the size the system uses for `sizeMetric`; shared, never destroyed.
HICON appIcon(int sizeMetric)
{
    const int size = GetSystemMetrics(sizeMetric);
    if (HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(appIconResource), IMAGE_ICON,
                                 size, size, LR_SHARED))
        return static_cast<HICON>(icon);
    return LoadIconW(nullptr, IDI_APPLICATION);
}

} // namespace

// The icon in the notification area and the hidden message-only window that receives
// what the shell reports about it.
class TrayIcon {
public:
    explicit TrayIcon(std::function<void()> onClicked)
        : _onClicked(std::move(onClicked)), _smallIcon(appIcon(SM_CXSMICON)), _largeIcon(appIcon(SM_CXICON))
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &TrayIcon::_windowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = windowClassName;
        // Fails harmlessly when an earlier notifier of this process registered it.
        RegisterClassExW(&windowClass);
        _window = CreateWindowExW(0, windowClassName, L"Parlo", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, this);
    }

    ~TrayIcon()
    {
        if (!_window)
            return;
        NOTIFYICONDATAW data = _data(0);
        Shell_NotifyIconW(NIM_DELETE, &data);
        DestroyWindow(_window);
    }

    TrayIcon(const TrayIcon &) = delete;
    TrayIcon &operator=(const TrayIcon &) = delete;

    // The icon is added with the first message, and again when the shell has lost it
    // (Explorer restarted: a message-only window never hears "TaskbarCreated").
    void showMessage(const QString &title, const QString &body)
    {
        if (!_window)
            return;
        NOTIFYICONDATAW data = _data(NIF_INFO);
        copyInto(data.szInfoTitle, title);
        copyInto(data.szInfo, body);
        data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON | NIIF_RESPECT_QUIET_TIME;
        data.hBalloonIcon = _largeIcon;
        if (!Shell_NotifyIconW(NIM_MODIFY, &data) && _add())
            Shell_NotifyIconW(NIM_MODIFY, &data);
    }

private:
    NOTIFYICONDATAW _data(UINT flags) const
    {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = _window;
        data.uID = iconId;
        data.uFlags = flags;
        return data;
    }

    bool _add()
    {
        NOTIFYICONDATAW data = _data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
        data.uCallbackMessage = trayCallback;
        data.hIcon = _smallIcon;
        copyInto(data.szTip, QStringLiteral("Parlo"));
        if (!Shell_NotifyIconW(NIM_ADD, &data))
            return false;
        // Version 4: the event in the low word of lParam, the icon's id in the high word.
        data.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data);
        return true;
    }

    static LRESULT CALLBACK _windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        } else if (message == trayCallback) {
            auto *icon = reinterpret_cast<TrayIcon *>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (icon && LOWORD(lParam) == NIN_BALLOONUSERCLICK)
                icon->_onClicked();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::function<void()> _onClicked;
    HICON _smallIcon;
    HICON _largeIcon;
    HWND _window = nullptr;
};

TrayNotifier::TrayNotifier(QObject *parent)
    : NotificationSink(parent), _icon(std::make_unique<TrayIcon>([this] { _onClicked(); }))
{
}

TrayNotifier::~TrayNotifier() = default;

void TrayNotifier::show(const DesktopNotice &notice)
{
    _shownKey = notice.key;
    _icon->showMessage(notice.title, notice.body);
}

void TrayNotifier::_onClicked()
{
    if (!_shownKey.isEmpty())
        emit activated(_shownKey);
}

} // namespace parlo
