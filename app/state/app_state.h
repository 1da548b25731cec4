#pragma once

#include "crypto/crypto_service.h"
#include "models/conversation.h"
#include "models/friend.h"
#include "network/api_client.h"
#include "platform/storage_location.h"
#include "services/auth_service.h"
#include "services/session_store.h"
#include "services/settings_store.h"
#include "state/profile_book.h"
#include "state/realtime_link.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// The one object the screens share: it holds what they show, owns the services
// for the whole run and announces every change with `changed`. The real-time
// connection and the profile with its avatars are parts of their own.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString username READ usernameText NOTIFY changed)
    Q_PROPERTY(QString deviceId READ deviceIdText NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceNameText NOTIFY changed)
    Q_PROPERTY(bool sessionExpired READ sessionExpired NOTIFY sessionExpiredChanged)
    Q_PROPERTY(QString serverUrl READ serverUrl CONSTANT)

public:
    // `reconnectScale` shortens the WebSocket reconnection delays in tests.
    explicit AppState(StorageLocation storage = StorageLocation::userDefault(),
                      QUrl serverBaseUrl = ApiClient::defaultBaseUrl(), double reconnectScale = 1.0,
                      QObject *parent = nullptr);

    CryptoService &crypto() { return _crypto; }
    ApiClient &api() { return _api; }
    AuthService &authService() { return _authService; }
    const RealtimeLink &realtime() const { return _realtime; }
    const ProfileBook &profile() const { return _profile; }

    const std::optional<SessionData> &session() const { return _session; }
    bool signedIn() const { return _session.has_value(); }
    const std::optional<QString> &deviceId() const { return _deviceId; }
    const std::optional<QString> &deviceName() const { return _deviceName; }
    const std::optional<QString> &fileDir() const { return _fileDir; }
    const std::optional<QString> &imageDir() const { return _imageDir; }
    const QList<Conversation> &conversations() const { return _conversations; }
    const QList<Friend> &friends() const { return _friends; }
    bool sessionExpired() const { return _sessionExpired; }
    // A fresh attempt to sign in hides the expired-session line.
    void clearSessionExpired();
    QString serverUrl() const { return _api.baseUrl().toString(); }
    std::optional<QByteArray> avatarOf(qint64 userId) const { return _profile.avatarOf(userId); }

    // Device id, device name and save folders; a missing id or name is made and stored.
    QCoro::Task<> loadSettings();
    // Starts the stored session, if there is one; asks the server nothing.
    QCoro::Task<bool> restoreSession();
    // Starts the session that sign-in or registration returned.
    void onAuthenticated(SessionData session);
    QCoro::Task<> logout();
    QCoro::Task<> deleteAccount();

    QCoro::Task<> loadProfile();
    QCoro::Task<> updateProfile(QString nickname, std::optional<QString> username = std::nullopt);
    QCoro::Task<> uploadAvatar(QByteArray bytes, QString filename);
    QCoro::Task<> fetchAvatar(qint64 userId);

    // The account's devices, each an object with "deviceId", "deviceName" and "platform".
    QCoro::Task<nlohmann::json> getDevices();
    QCoro::Task<QStringList> claimInviteCode();

    QCoro::Task<> setDeviceName(std::optional<QString> name);
    QCoro::Task<> setFileDir(std::optional<QString> dir);
    QCoro::Task<> setImageDir(std::optional<QString> dir);

signals:
    void changed();
    void sessionExpiredChanged();
    // The other party of a conversation that has news, or -1 for all of them.
    void chatEvents(qint64 peerId);

private:
    QString usernameText() const { return _session ? _session->username : QString(); }
    QString deviceIdText() const { return _deviceId.value_or(QString()); }
    QString deviceNameText() const { return _deviceName.value_or(QString()); }
    std::optional<qint64> _ownId() const;

    void _startSession(SessionData session);
    void _handleUnauthorized();
    QCoro::Task<> _signOutExpired();
    void _setSessionExpired(bool expired);
    void _connectWs();
    void _onConversationChanged(const nlohmann::json &data);
    void _updatePresence(qint64 userId, bool online);
    void _emitChatEvent(const nlohmann::json &data);

    CryptoService _crypto;
    SettingsStore _settings;
    ApiClient _api;
    AuthService _authService;
    RealtimeLink _realtime;
    ProfileBook _profile;

    std::optional<QString> _deviceId;
    std::optional<QString> _deviceName;
    std::optional<QString> _fileDir;
    std::optional<QString> _imageDir;
    std::optional<SessionData> _session;
    QList<Conversation> _conversations;
    QList<Friend> _friends;
    bool _sessionExpired = false;
    // Set from the start of a sign-out to its end, so that 401s arriving together sign out once.
    bool _loggingOut = false;
};

} // namespace parlo
