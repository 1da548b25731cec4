// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// The profile page: the nickname and user name being edited, saving them, and
// uploading a new picture. The nickname field takes the account's nickname from
// the profile loaded after the first frame unless the user has typed in it, and
// saving waits for that load to succeed, so a save never clears a nickname nobody saw.
class ProfileScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QString nickname READ nickname WRITE editNickname NOTIFY nicknameChanged)
    Q_PROPERTY(QString username READ username WRITE editUsername NOTIFY usernameChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY stateChanged)

public:
    using QObject::QObject;

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);
    QString nickname() const { return _nickname; }
    void editNickname(const QString &text);
    QString username() const { return _username; }
    void editUsername(const QString &text);
    // Once the profile has been read, or the user has typed a nickname.
    bool canSave() const { return !_saving && (_profileLoaded || _nicknameEdited); }
    bool saving() const { return _saving; }
    bool uploading() const { return _uploading; }

    // Reads the profile; the view calls it after its first frame.
    Q_INVOKABLE void loadProfile();
    // The nickname as typed (it may be empty), the user name trimmed or left out when blank.
    Q_INVOKABLE void save();
    // The image the file dialog returned; an empty choice does nothing.
    Q_INVOKABLE void pickAvatar(const QUrl &picked);

signals:
    void appStateChanged();
    void viewChanged();
    void nicknameChanged();
    void usernameChanged();
    void stateChanged();
    void toast(const QString &message);
    void saved();

private:
    void _setNickname(const QString &text);
    QCoro::Task<> _loadProfile();
    QCoro::Task<> _save(QString nickname, std::optional<QString> username);
    QCoro::Task<> _upload(QString path);

    QPointer<AppState> _appState;
    QPointer<QQuickItem> _view;
    bool _loadScheduled = false;
    QString _nickname;
    QString _username;
    bool _nicknameEdited = false;
    bool _profileLoaded = false;
    bool _saving = false;
    bool _uploading = false;
};

} // namespace parlo
