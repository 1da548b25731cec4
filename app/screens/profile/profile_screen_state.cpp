// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/profile/profile_screen_state.h"

#include "state/app_state.h"
#include "ui/first_frame.h"
#include "utils/errors.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace parlo {
namespace {

// Backs the profile page. setAppState seeds the fields from what AppState already holds, and
// setView schedules one profile load after the view's first frame. The load, save and avatar
// upload each run as a coroutine. Each holds a QPointer to this object and returns quietly if the
// screen is gone after an await. The flags _nicknameEdited, _profileLoaded, _saving and _uploading
// feed canSave and the busy properties, all announced through stateChanged.
struct PictureFile {
    QByteArray bytes;
    QString error; // empty when read
};

// Read off the UI thread: the screen uploads whatever was chosen, however large.
QFuture<PictureFile> readInBackground(QString path)
{
    // A failed open comes back as error text rather than an exception; _upload rethrows it on the
    // UI side.
    return QtConcurrent::run([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return PictureFile{{},
                               QCoreApplication::translate("ProfileScreenState", "无法读取图片：%1")
                                   .arg(file.errorString())};
        return PictureFile{file.readAll(), {}};
    });
}

} // namespace

void ProfileScreenState::setAppState(AppState *state)
{
    if (_appState == state)
        return;
    _appState = state;
    emit appStateChanged();
    if (!_appState)
        return;
    // The loaded profile may replace this nickname later, unless the user edits it first.
    _setNickname(_appState->profile().nickname().value_or(QString()));
    editUsername(_appState->session() ? _appState->session()->username : QString());
}

void ProfileScreenState::setView(QQuickItem *view)
{
    if (_view == view)
        return;
    _view = view;
    emit viewChanged();
    // _loadScheduled keeps a second view from scheduling another load.
    if (_view && !_loadScheduled) {
        _loadScheduled = true;
        afterFirstFrame(_view, this, [this] { loadProfile(); });
    }
}

void ProfileScreenState::editNickname(const QString &text)
{
    if (text == _nickname)
        return;
    // canSave can turn true on the first edit, since an edited nickname allows saving before the
    // profile has loaded.
    const bool couldSave = canSave();
    _nicknameEdited = true;
    _setNickname(text);
    if (canSave() != couldSave)
        emit stateChanged();
}

void ProfileScreenState::_setNickname(const QString &text)
{
    if (text == _nickname)
        return;
    _nickname = text;
    emit nicknameChanged();
}

void ProfileScreenState::editUsername(const QString &text)
{
    if (text == _username)
        return;
    _username = text;
    emit usernameChanged();
}

void ProfileScreenState::loadProfile()
{
    if (_appState)
        _loadProfile();
}

QCoro::Task<> ProfileScreenState::_loadProfile()
{
    const QPointer<ProfileScreenState> self(this);
    const bool loaded = co_await _appState->loadProfile();
    // Unread, the field may hold nothing the account has: saving it could clear the nickname.
    if (!self || !_appState || !loaded)
        co_return;
    if (!_nicknameEdited)
        _setNickname(_appState->profile().nickname().value_or(QString()));
    _profileLoaded = true;
    emit stateChanged();
}

void ProfileScreenState::save()
{
    if (!_appState || !canSave())
        return;
    const QString name = _username.trimmed();
    // For example, a user name of "  bob " is sent as "bob", and one of only spaces is sent as
    // nullopt.
    _save(_nickname, name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}

QCoro::Task<> ProfileScreenState::_save(QString nickname, std::optional<QString> username)
{
    const QPointer<ProfileScreenState> self(this);
    _saving = true;
    emit stateChanged();
    try {
        co_await _appState->updateProfile(std::move(nickname), std::move(username));
    } catch (const std::exception &e) {
        // If the screen is gone, no toast is emitted and no state is touched.
        if (!self)
            co_return;
        emit toast(friendlyError(e));
        _saving = false;
        emit stateChanged();
        co_return;
    }
    if (!self)
        co_return;
    _saving = false;
    emit stateChanged();
    emit toast(QCoreApplication::translate("ProfileScreenState", "资料已保存"));
    emit saved();
}

void ProfileScreenState::pickAvatar(const QUrl &picked)
{
    // Only a local file yields a path; a remote or empty URL stops here.
    const QString path = picked.isLocalFile() ? picked.toLocalFile() : QString();
    if (!_appState || _uploading || path.isEmpty())
        return;
    _upload(path);
}

QCoro::Task<> ProfileScreenState::_upload(QString path)
{
    const QPointer<ProfileScreenState> self(this);
    // The app state is held separately so the upload stops if it disappears during the read.
    const QPointer<AppState> state = _appState;
    _uploading = true;
    emit stateChanged();
    QString message = QCoreApplication::translate("ProfileScreenState", "头像已更新");
    try {
        QFuture<PictureFile> reading = readInBackground(path);
        const PictureFile picture = co_await reading;
        if (!self || !state)
            co_return;
        // A read failure is rethrown so it shares the catch below and reaches the toast through
        // friendlyError.
        if (!picture.error.isEmpty())
            throw std::runtime_error(picture.error.toStdString());
        const QString name = QFileInfo(path).fileName();
        co_await state->uploadAvatar(picture.bytes, name);
    } catch (const std::exception &e) {
        // Any failure replaces the success message, so the toast shows exactly one of the two.
        message = friendlyError(e);
    }
    if (!self)
        co_return;
    emit toast(message);
    _uploading = false;
    emit stateChanged();
}

} // namespace parlo
