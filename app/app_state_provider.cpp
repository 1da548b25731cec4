// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_state_provider.h"

#include "app_arguments.h"
#include "platform/app_window_focus.h"
#if defined(Q_OS_WIN)
#include "platform/tray_notifier.h"
#elif defined(PARLO_HAVE_DESKTOP_NOTIFIER)
#include "platform/desktop_notifier.h"
#endif

#include <QCoreApplication>
#include <cstdio>

namespace parlo {
namespace {
// A function-local static, so one factory is shared by every provider and exists before any
// provider is built; setFactory replaces it.
AppStateProvider::Factory &factory()
{
    static AppStateProvider::Factory instance;
    return instance;
}
} // namespace

AppState *AppStateProvider::state()
{
    // The state is built lazily on the first lookup, so the profile from setArguments only counts
    // if setArguments came first. Argument changes after that leave the existing state as it is.
    if (!_state) {
        // An installed factory takes over entirely: its state gets no notifier and no message
        // notices.
        if (factory())
            _state = factory()();
        else {
            _state = std::make_unique<AppState>(_profile ? StorageLocation::profile(*_profile)
                                                         : StorageLocation::userDefault());
            _startNotices();
        }
    }
    return _state.get();
}

void AppStateProvider::_startNotices()
{
#if defined(Q_OS_WIN)
    _notifier = std::make_unique<TrayNotifier>();
#elif defined(PARLO_HAVE_DESKTOP_NOTIFIER)
    _notifier = std::make_unique<DesktopNotifier>();
#endif
    // When neither notifier is compiled in, _notifier stays null and no notices are created.
    if (_notifier)
        _notices = std::make_unique<MessageNotices>(*_state, *_notifier, appWindowFocus());
}

void AppStateProvider::setArguments(const QStringList &arguments)
{
    // Skipping an unchanged list avoids parsing it again, reporting the same error twice and
    // emitting a spurious argumentsChanged.
    if (arguments == _arguments)
        return;
    _arguments = arguments;
    const AppArguments parsed = parseAppArguments(arguments);
    _profile = parsed.profile;
    if (!parsed.error.isEmpty()) {
        // The exit is queued, so it takes effect once the event loop runs, and exec then returns
        // 2.
        std::fprintf(stderr, "parlo_app: %s\n", qPrintable(parsed.error));
        // Never the per-user installation in place of the one the user meant to name.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(2); }, Qt::QueuedConnection);
    }
    emit argumentsChanged();
}

void AppStateProvider::setFactory(Factory factory_)
{
    factory() = std::move(factory_);
}

} // namespace parlo
