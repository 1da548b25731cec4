// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/pickers/device_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// The account's other devices as a picker asks for them, anew each time it opens:
// loading, then the list or the failure's text. A reply that comes after the
// picker has closed, or after a later request began, changes nothing.
class DeviceListState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Empty unless the last request failed.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(parlo::DeviceListModel *devices READ devices CONSTANT)

public:
    explicit DeviceListState(QObject *parent = nullptr);

    AppState *appState() const { return _app; }
    void setAppState(AppState *state);
    bool loading() const { return _loading; }
    QString error() const { return _error; }
    DeviceListModel *devices() { return &_devices; }
    const DeviceListModel *devices() const { return &_devices; }

    // A fresh opening: an empty list, loading, and the first request.
    Q_INVOKABLE void open();
    // Asks again; the list keeps its content until the answer.
    Q_INVOKABLE void fetch() { fetchDevices(); }
    Q_INVOKABLE void close();
    QCoro::Task<> fetchDevices();

signals:
    void appStateChanged();
    void loadingChanged();
    void errorChanged();

private:
    void _setLoading(bool loading);
    void _setError(const QString &error);

    QPointer<AppState> _app;
    DeviceListModel _devices;
    bool _loading = true;
    QString _error;
    // Counts requests and closings: a reply is taken only while it is the latest.
    quint64 _request = 0;
    bool _open = false;
};

} // namespace parlo
