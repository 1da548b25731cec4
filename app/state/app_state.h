#pragma once

#include "platform/storage_location.h"
#include "services/session_store.h"
#include "services/settings_store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace parlo {

// The one object the screens share: it holds what they show, owns the services
// and announces every change with `changed`.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString deviceId READ deviceIdText NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceNameText NOTIFY changed)

public:
    explicit AppState(StorageLocation storage = StorageLocation::userDefault(), QObject *parent = nullptr);

    const std::optional<SessionData> &session() const { return _session; }
    bool signedIn() const { return _session.has_value(); }
    const std::optional<QString> &deviceId() const { return _deviceId; }
    const std::optional<QString> &deviceName() const { return _deviceName; }
    const std::optional<QString> &fileDir() const { return _fileDir; }
    const std::optional<QString> &imageDir() const { return _imageDir; }

    // Device id, device name and save folders; a missing id or name is made and stored.
    QCoro::Task<> loadSettings();
    // Starts the stored session, if there is one.
    QCoro::Task<bool> restoreSession();

signals:
    void changed();

private:
    QString deviceIdText() const { return _deviceId.value_or(QString()); }
    QString deviceNameText() const { return _deviceName.value_or(QString()); }
    void _startSession(SessionData session);

    SettingsStore _settings;
    SessionStore _sessionStore;
    std::optional<QString> _deviceId;
    std::optional<QString> _deviceName;
    std::optional<QString> _fileDir;
    std::optional<QString> _imageDir;
    std::optional<SessionData> _session;
};

} // namespace parlo
