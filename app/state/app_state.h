// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/crypto_service.h"
#include "models/conversation.h"
#include "models/friend.h"
#include "network/api_client.h"
#include "platform/storage_location.h"
#include "services/auth_service.h"
#include "services/file_service.h"
#include "services/lan_file_saver.h"
#include "services/lan_service.h"
#include "services/messaging_service.h"
#include "services/session_store.h"
#include "services/settings_store.h"
#include "state/draft_book.h"
#include "state/key_trust.h"
#include "state/open_chats.h"
#include "state/profile_book.h"
#include "state/realtime_link.h"
#include "state/reload_coalescer.h"
#include "state/unread_book.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

struct AppStateOptions {
    QUrl serverBaseUrl = ApiClient::defaultBaseUrl();
    // Below 1 shortens the WebSocket reconnection delays (tests).
    double reconnectScale = 1.0;
    // None: this run takes no part in direct transfers (one-shot command-line runs).
    std::optional<LanEndpoint> lan = LanEndpoint{};
    // Off: no real-time connection, so a one-shot run does not flicker the user's presence.
    bool realtime = true;
    // How soon a silent WebSocket counts as lost; shortened in tests.
    WsKeepalive keepalive = {};
};

// The one object the screens share: it holds what they show, owns the services
// for the whole run and announces every change with `changed`. The messaging,
// file and LAN services exist exactly while a session does. The real-time
// connection and the profile with its avatars are parts of their own.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString username READ usernameText NOTIFY changed)
    Q_PROPERTY(QString deviceId READ deviceIdText NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceNameText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool sessionExpired READ sessionExpired NOTIFY sessionExpiredChanged)
    Q_PROPERTY(QString serverUrl READ serverUrl CONSTANT)
    // Display settings, kept for the next start.
    Q_PROPERTY(bool highContrast READ highContrast WRITE setHighContrast NOTIFY changed)
    // The interface language chosen: "" follows the system, else "zh_CN" or "en".
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(int textScale READ textScale WRITE setTextScale NOTIFY changed)

public:
    explicit AppState(StorageLocation storage = StorageLocation::userDefault(), AppStateOptions options = {},
                      QObject *parent = nullptr);
    ~AppState() override;

    CryptoService &crypto() { return _crypto; }
    ApiClient &api() { return _api; }
    AuthService &authService() { return _authService; }
    const RealtimeLink &realtime() const { return _realtime; }
    const ProfileBook &profile() const { return _profile; }
    // The friends' pinned identity keys; each change of it is also a `changed`.
    KeyTrust &keyTrust() { return _keyTrust; }
    const KeyTrust &keyTrust() const { return _keyTrust; }
    OpenChats &openChats() { return _openChats; }
    DraftBook &drafts() { return _drafts; }
    const UnreadBook &unread() const { return _unread; }
    // The session's services; null while signed out.
    const MessagingService *messaging() const { return _messaging.get(); }
    const FileService *files() const { return _files.get(); }
    const LanService *lan() const { return _lan.get(); }

    const std::optional<SessionData> &session() const { return _session; }
    bool signedIn() const { return _session.has_value(); }
    const std::optional<QString> &deviceId() const { return _deviceId; }
    const std::optional<QString> &deviceName() const { return _deviceName; }
    const std::optional<QString> &fileDir() const { return _fileDir; }
    const std::optional<QString> &imageDir() const { return _imageDir; }
    bool messageNotifications() const { return _messageNotifications; }
    bool highContrast() const { return _highContrast; }
    void setHighContrast(bool on);
    QString language() const { return _language; }
    // A value other than the three known ones follows the system.
    void setLanguage(const QString &choice);
    // Percent of the normal text size, from minTextScale to maxTextScale.
    int textScale() const { return _textScale; }
    void setTextScale(int percent);
    static constexpr int minTextScale = 80;
    static constexpr int maxTextScale = 200;
    const QList<Conversation> &conversations() const { return _conversations; }
    const QList<Friend> &friends() const { return _friends; }
    bool loading() const { return _loading; }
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

    // Reloads conversations and friends, then the avatars they show; failures keep the old lists.
    // A reply older than the list shown is dropped.
    QCoro::Task<> refresh();
    // Reloads the friend list alone: one request that is enough to see a friend's changed
    // key. A failure keeps the old list.
    QCoro::Task<> refreshFriends();
    // Raises when the deletion fails; the refresh after it does not.
    QCoro::Task<> removeFriend(qint64 id);

    // True when the profile was read for the account still signed in.
    QCoro::Task<bool> loadProfile();
    QCoro::Task<> updateProfile(QString nickname, std::optional<QString> username = std::nullopt);
    QCoro::Task<> uploadAvatar(QByteArray bytes, QString filename);
    QCoro::Task<> fetchAvatar(qint64 userId);

    // The account's devices, each an object with "deviceId", "deviceName" and "platform".
    QCoro::Task<nlohmann::json> getDevices();
    QCoro::Task<QStringList> claimInviteCode();

    QCoro::Task<> setDeviceName(std::optional<QString> name);
    QCoro::Task<> setFileDir(std::optional<QString> dir);
    QCoro::Task<> setImageDir(std::optional<QString> dir);
    QCoro::Task<> setMessageNotifications(bool on);

signals:
    void changed();
    void sessionExpiredChanged();
    // The other party of a conversation that has news, or -1 for all of them.
    void chatEvents(qint64 peerId);
    // A file a friend sent over the local network was saved here.
    void lanFileSaved(const QString &path);
    // A file a friend sent over the local network could not be saved; the notice names
    // the file, the friend and the reason.
    void lanFileFailed(const QString &notice);

private:
    QString usernameText() const { return _session ? _session->username : QString(); }
    QString deviceIdText() const { return _deviceId.value_or(QString()); }
    QString deviceNameText() const { return _deviceName.value_or(QString()); }
    std::optional<qint64> _ownId() const;

    void _startSession(SessionData session);
    void _startLan(const SessionData &session);
    void _handleLanFile(LanReceipt receipt);
    QCoro::Task<> _saveLanFile(LanReceipt receipt);
    void _handleUnauthorized();
    QCoro::Task<> _signOutExpired();
    void _setSessionExpired(bool expired);
    void _connectWs();
    void _onConversationChanged(const nlohmann::json &data);
    void _catchUp();
    QCoro::Task<> _confirmSession();
    void _updatePresence(qint64 userId, bool online);
    void _emitChatEvent(const nlohmann::json &data);

    StorageLocation _storage;
    CryptoService _crypto;
    SettingsStore _settings;
    ApiClient _api;
    AuthService _authService;
    RealtimeLink _realtime;
    ProfileBook _profile;
    KeyTrust _keyTrust;
    OpenChats _openChats;
    DraftBook _drafts;
    UnreadBook _unread;
    std::optional<LanEndpoint> _lanEndpoint;
    bool _realtimeEnabled;

    std::optional<QString> _deviceId;
    std::optional<QString> _deviceName;
    std::optional<QString> _fileDir;
    std::optional<QString> _imageDir;
    bool _messageNotifications = true;
    bool _highContrast = false;
    QString _language;
    int _textScale = 100;
    std::optional<SessionData> _session;
    // Counts sessions, so that a reply for an earlier session is never shown in a later one.
    quint64 _sessionSerial = 0;
    std::unique_ptr<MessagingService> _messaging;
    std::unique_ptr<FileService> _files;
    std::unique_ptr<LanService> _lan;
    std::unique_ptr<LanFileSaver> _lanFiles;
    bool _loading = false;
    QList<Conversation> _conversations;
    QList<Friend> _friends;
    bool _sessionExpired = false;
    // Set from the start of a sign-out to its end, so that 401s arriving together sign out once.
    bool _loggingOut = false;
    // Numbers each list request as it goes out; a list shows the reply of the latest one that landed.
    quint64 _listRequests = 0;
    quint64 _conversationsShown = 0;
    quint64 _friendsShown = 0;
    // The refreshes that real-time events ask for: a burst of messages costs a few, not one each.
    ReloadCoalescer _eventRefresh;
};

} // namespace parlo
