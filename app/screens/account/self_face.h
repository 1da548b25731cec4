// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// What the signed-in user's own avatar shows: the account's picture when there
// is one, else the initial of the nickname when it is set (an empty one gives
// "?"), else of the user name.
class SelfFace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY changed)
    Q_PROPERTY(QImage picture READ picture NOTIFY changed)

public:
    using QObject::QObject;

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    QString name() const { return _name; }
    bool hasPicture() const { return !_picture.isNull(); }
    QImage picture() const { return _picture; }

    // Reads the profile again in the background: the nickname and picture may
    // have changed on another computer, or not been read yet in this run.
    Q_INVOKABLE void reload();

signals:
    void appStateChanged();
    void changed();

private:
    void _sync();
    QCoro::Task<> _reload();

    QPointer<AppState> _appState;
    QString _name;
    QByteArray _pictureBytes;
    QImage _picture;
};

} // namespace parlo
