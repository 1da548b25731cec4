// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlo {

class AppState;

// The settings page: the value lines of its entries, and the changes it makes
// through AppState (device name, save folders, deleting the account).
class SettingsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString deviceNameLine READ deviceNameLine NOTIFY changed)
    Q_PROPERTY(QString fileDirLine READ fileDirLine NOTIFY changed)
    Q_PROPERTY(QString imageDirLine READ imageDirLine NOTIFY changed)
    // Where the folder pickers start: the folder in use, else the system download folder.
    Q_PROPERTY(QUrl fileFolder READ fileFolder NOTIFY changed)
    Q_PROPERTY(QUrl imageFolder READ imageFolder NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(bool messageNotifications READ messageNotifications NOTIFY changed)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

public:
    enum Folder { Files, Images };
    Q_ENUM(Folder)

    using QObject::QObject;

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    QString deviceName() const;
    QString deviceNameLine() const;
    QString fileDirLine() const;
    QString imageDirLine() const;
    QUrl fileFolder() const;
    QUrl imageFolder() const;
    QString username() const;
    bool messageNotifications() const;
    bool deleting() const { return _deleting; }

    // The dialog's text as typed: AppState trims it and takes blank for none.
    Q_INVOKABLE void setDeviceName(const QString &text);
    // A folder the system picker returned; an empty one changes nothing.
    Q_INVOKABLE void chooseFolder(parlo::SettingsScreenState::Folder folder, const QUrl &picked);
    // Back to the system download folder.
    Q_INVOKABLE void resetFolder(parlo::SettingsScreenState::Folder folder);
    Q_INVOKABLE void setMessageNotifications(bool on);
    // Deletes the account only when `typed`, trimmed, is the user name exactly.
    Q_INVOKABLE void deleteAccount(const QString &typed);

signals:
    void appStateChanged();
    void changed();
    void deletingChanged();
    void accountDeleted();
    void toast(const QString &message);

private:
    void _setFolder(Folder folder, std::optional<QString> dir);
    QCoro::Task<> _report(QCoro::Task<> change);
    QCoro::Task<> _deleteAccount();

    QPointer<AppState> _appState;
    bool _deleting = false;
};

} // namespace parlo
