// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// The window's title while signed in: "(N) Parlo" while N conversations are unread.
class WindowTitle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    using QObject::QObject;

    static QString forUnread(int conversations);

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    QString text() const { return _text; }

signals:
    void appStateChanged();
    void textChanged();

private:
    void _update();

    QPointer<AppState> _appState;
    QString _text = forUnread(0);
};

} // namespace parlo
