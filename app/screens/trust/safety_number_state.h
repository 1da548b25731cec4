// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// The safety number of the chat with one friend, from the own identity key and the
// key the server presents for the friend now, and the user's note that both sides
// compared it. Follows the app state: a new key gives a new number.
class SafetyNumberState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(double peerId READ peerId WRITE setPeerId NOTIFY changed)
    // Empty while the friend's key is unknown.
    Q_PROPERTY(QString digits READ digits NOTIFY changed)
    Q_PROPERTY(QStringList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)

public:
    explicit SafetyNumberState(QObject *parent = nullptr);

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    double peerId() const { return double(_peerId); }
    void setPeerId(double id);
    QString digits() const { return _digits; }
    QStringList groups() const;
    bool verified() const { return _verified; }

    // Pins the friend's present key as compared; a later key change clears it.
    Q_INVOKABLE void markVerified();

signals:
    void changed();

private:
    // Announces only a change, unless `announce`.
    void _update(bool announce);

    QPointer<AppState> _appState;
    qint64 _peerId = 0;
    // The inputs of `_digits`, so the slow derivation runs only when they change.
    QString _derivedFrom;
    QString _digits;
    bool _verified = false;
};

} // namespace parlo
