// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/settings/settings_screen_state.h"

#include "platform/folders.h"
#include "state/app_state.h"
#include "state/follow_app_state.h"
#include "utils/errors.h"

#include <QCoreApplication>

namespace parlo {
namespace {

// Text for a folder line: the stored folder as it is, or a translated label for the system
// download folder when none is set.
QString orDownloads(const std::optional<QString> &dir)
{
    return dir ? *dir : QCoreApplication::translate("SettingsScreenState", "系统下载目录");
}

// With no folder stored, the picker starts in whatever `platform::downloadFolder` returns.
QUrl inUse(const std::optional<QString> &dir)
{
    return QUrl::fromLocalFile(dir.value_or(platform::downloadFolder()));
}

} // namespace

void SettingsScreenState::setAppState(AppState *state)
{
    // When `followAppState` returns false both signals are skipped; otherwise `changed` follows so
    // every property it notifies is read again from the new state.
    if (!followAppState(_appState, state, this, &SettingsScreenState::changed))
        return;
    emit appStateChanged();
    emit changed();
}

QString SettingsScreenState::deviceName() const
{
    // Empty without an AppState or without a stored name; `deviceNameLine` shows the "not set"
    // label for both.
    return _appState ? _appState->deviceName().value_or(QString()) : QString();
}

QString SettingsScreenState::deviceNameLine() const
{
    const QString name = deviceName();
    return name.isEmpty() ? QCoreApplication::translate("SettingsScreenState", "未设置") : name;
}

QString SettingsScreenState::fileDirLine() const
{
    return orDownloads(_appState ? _appState->fileDir() : std::nullopt);
}

QString SettingsScreenState::imageDirLine() const
{
    return orDownloads(_appState ? _appState->imageDir() : std::nullopt);
}

QUrl SettingsScreenState::fileFolder() const
{
    return inUse(_appState ? _appState->fileDir() : std::nullopt);
}

QUrl SettingsScreenState::imageFolder() const
{
    return inUse(_appState ? _appState->imageDir() : std::nullopt);
}

QString SettingsScreenState::username() const
{
    return _appState && _appState->session() ? _appState->session()->username : QString();
}

bool SettingsScreenState::messageNotifications() const
{
    // With no AppState the switch reads as on.
    return !_appState || _appState->messageNotifications();
}

void SettingsScreenState::setMessageNotifications(bool on)
{
    if (_appState)
        _report(_appState->setMessageNotifications(on));
}

void SettingsScreenState::setDeviceName(const QString &text)
{
    if (_appState)
        _report(_appState->setDeviceName(text));
}

void SettingsScreenState::chooseFolder(Folder folder, const QUrl &picked)
{
    // A local file URL becomes a plain path; any other URL is kept in its full string form.
    const QString path = picked.isLocalFile() ? picked.toLocalFile() : picked.toString();
    if (!path.isEmpty())
        _setFolder(folder, path);
}

void SettingsScreenState::resetFolder(Folder folder)
{
    // Clearing the stored folder makes `orDownloads` and `inUse` fall back to the download folder.
    _setFolder(folder, std::nullopt);
}

void SettingsScreenState::_setFolder(Folder folder, std::optional<QString> dir)
{
    if (_appState)
        _report(folder == Files ? _appState->setFileDir(std::move(dir))
                                : _appState->setImageDir(std::move(dir)));
}

QCoro::Task<> SettingsScreenState::_report(QCoro::Task<> change)
{
    // The QPointer shows whether this object was destroyed while the write was awaited, so no
    // signal goes out from a deleted object.
    const QPointer<SettingsScreenState> self(this);
    try {
        co_await std::move(change);
    } catch (const std::exception &e) {
        // The preferences could not be written.
        if (self)
            emit toast(friendlyError(e));
    }
}

void SettingsScreenState::deleteAccount(const QString &typed)
{
    // Refused without a session or while a deletion runs, so repeated taps start at most one
    // deletion.
    if (!_appState || !_appState->session() || _deleting)
        return;
    // A mismatch returns silently: " alice " matches the user name "alice", but "Alice" does not.
    if (typed.trimmed() != _appState->session()->username)
        return;
    _deleteAccount();
}

QCoro::Task<> SettingsScreenState::_deleteAccount()
{
    const QPointer<SettingsScreenState> self(this);
    _deleting = true;
    emit deletingChanged();
    try {
        co_await _appState->deleteAccount();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // `_deleting` is reset so the user can try again, and the error becomes a toast.
        _deleting = false;
        emit deletingChanged();
        emit toast(friendlyError(e));
        co_return;
    }
    if (!self)
        co_return;
    // `deleting` turns false before `accountDeleted`, so a handler of that signal already sees it
    // cleared.
    _deleting = false;
    emit deletingChanged();
    emit accountDeleted();
}

} // namespace parlo
