// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/app_state.h"

#include "models/roster.h"
#include "platform/folders.h"
#include "platform/pending_file.h"
#include "services/account_folder.h"
#include "services/partial_downloads.h"
#include "services/result_fields.h"
#include "utils/language_change.h"

#include <QPointer>
#include <algorithm>

namespace parlo {

namespace {

// An HTTPS origin becomes the matching secure WebSocket origin.
QUrl webSocketBase(const QUrl &serverBaseUrl)
{
    QString text = serverBaseUrl.toString();
    const qsizetype at = text.indexOf(QLatin1String("http"));
    if (at >= 0)
        text.replace(at, 4, QLatin1String("ws"));
    return QUrl(text);
}

// Absent or blank: nothing; otherwise the value exactly as given.
std::optional<QString> folderSetting(const std::optional<QString> &dir)
{
    if (!dir || dir->trimmed().isEmpty())
        return std::nullopt;
    return dir;
}

// Without a LAN this client is simply never offered direct transfers.
QCoro::Task<> startQuietly(QPointer<LanService> lan)
{
    try {
        co_await lan->start();
    } catch (const std::exception &) {
    }
}

} // namespace

AppState::AppState(StorageLocation storage, AppStateOptions options, QObject *parent)
    : QObject(parent), _storage(storage), _settings(storage), _api(std::move(options.serverBaseUrl)),
      _authService(_api, _crypto, SessionStore(storage)),
      _realtime(webSocketBase(_api.baseUrl()), options.reconnectScale, options.keepalive),
      _profile(_api, [this] { return _ownId(); }), _keyTrust(storage), _unread(_openChats),
      _lanEndpoint(std::move(options.lan)), _realtimeEnabled(options.realtime),
      _eventRefresh([this] { return refresh(); })
{
    _api.setOnUnauthorized([this] { _handleUnauthorized(); });
    connect(&_realtime, &RealtimeLink::conversationChanged, this, &AppState::_onConversationChanged);
    connect(&_realtime, &RealtimeLink::presenceChanged, this, &AppState::_updatePresence);
    connect(&_realtime, &RealtimeLink::reconnectDue, this, &AppState::_connectWs);
    connect(&_realtime, &RealtimeLink::reconnected, this, &AppState::_catchUp);
    connect(&_realtime, &RealtimeLink::attemptFailed, this, &AppState::_confirmSession);
    connect(&_profile, &ProfileBook::changed, this, &AppState::changed);
    connect(&_keyTrust, &KeyTrust::changed, this, &AppState::changed);
    // What follows the state shows texts it computes: they are computed again.
    onLanguageChange(this, [this] { emit changed(); });
}

AppState::~AppState()
{
    // Requests still waiting end now, while everything their callers resume into is whole.
    _api.close();
}

std::optional<qint64> AppState::_ownId() const
{
    return _session ? std::optional<qint64>(_session->userId) : std::nullopt;
}

void AppState::clearSessionExpired()
{
    _setSessionExpired(false);
}

void AppState::_setSessionExpired(bool expired)
{
    if (_sessionExpired == expired)
        return;
    _sessionExpired = expired;
    emit sessionExpiredChanged();
}

QCoro::Task<> AppState::loadSettings()
{
    _deviceId = co_await _settings.deviceId();
    if (!_deviceId) {
        _deviceId = SettingsStore::_generateDeviceId();
        co_await _settings.setDeviceId(_deviceId);
    }
    _deviceName = co_await _settings.deviceName();
    if (!_deviceName) {
        _deviceName = SettingsStore::defaultDeviceName();
        co_await _settings.setDeviceName(_deviceName);
    }
    _fileDir = co_await _settings.fileDir();
    _imageDir = co_await _settings.imageDir();
    // What saves killed midway left where files cannot be written unnamed.
    for (const QString &folder :
         {_fileDir.value_or(QString()), _imageDir.value_or(QString()), platform::downloadFolder()}) {
        if (!folder.isEmpty())
            PendingFile::removeStaleParts(folder);
    }
    _messageNotifications = co_await _settings.messageNotifications();
    _highContrast = _settings.highContrast();
    _language = _settings.language();
    _textScale = std::clamp(_settings.textScale(), minTextScale, maxTextScale);
    emit changed();
    _connectWs();
}

QCoro::Task<bool> AppState::restoreSession()
{
    std::optional<SessionData> stored = co_await _authService.restoreSession();
    if (!stored)
        co_return false;
    _startSession(std::move(*stored));
    co_return true;
}

void AppState::onAuthenticated(SessionData session)
{
    _startSession(std::move(session));
}

void AppState::_startSession(SessionData session)
{
    _session = std::move(session);
    ++_sessionSerial;
    _keyTrust.setAccount(_session->userId);
    _unread.start(UnreadStore(_storage, _session->userId));
    _drafts.start(DraftStore(_storage, _session->userId));
    _messaging = std::make_unique<MessagingService>(_api, _crypto, *_session);
    const PartialDownloads partials(partialDownloadsFolder(_storage, _session->userId));
    partials.removeStale();
    _files = std::make_unique<FileService>(_api, _crypto, *_session,
                                           partialDownloadsFolder(_storage, _session->userId));
    _lanFiles = std::make_unique<LanFileSaver>(_api, _crypto, *_session, platform::downloadFolder(),
                                               platform::documentsFolder());
    _startLan(*_session);
    _connectWs();
    emit changed();
}

void AppState::_startLan(const SessionData &session)
{
    if (!_lanEndpoint)
        return;
    _lan = std::make_unique<LanService>(_api, session.userId, session.keyPair, *_lanEndpoint);
    _lan->setFileHandler([this](LanReceipt receipt) { _handleLanFile(std::move(receipt)); });
    startQuietly(_lan.get());
}

void AppState::_handleLanFile(LanReceipt receipt)
{
    if (!_lanFiles)
        return;
    _saveLanFile(std::move(receipt));
}

QCoro::Task<> AppState::_saveLanFile(LanReceipt receipt)
{
    const QPointer<AppState> self(this);
    QString path;
    try {
        path = co_await _lanFiles->save(std::move(receipt), _fileDir);
    } catch (const LanFileNotSaved &e) {
        if (self)
            emit lanFileFailed(e.message());
        co_return;
    } catch (const std::exception &) {
        // Not confirmed as a friend's file: nothing to tell (the sender takes the server's route).
        co_return;
    }
    if (self)
        emit lanFileSaved(path);
}

QCoro::Task<> AppState::refresh()
{
    if (!_messaging)
        co_return;
    const QPointer<AppState> self(this);
    // A copy, so that a sign-out meanwhile cannot pull the service from under the requests.
    const MessagingService messaging = *_messaging;
    const quint64 serial = _sessionSerial;
    _loading = true;
    emit changed();
    try {
        const quint64 conversationsRequest = ++_listRequests;
        QList<Conversation> conversations = co_await messaging.getConversations(_deviceId);
        if (!self)
            co_return;
        const quint64 friendsRequest = ++_listRequests;
        QList<Friend> friends = co_await messaging.getFriends();
        if (!self)
            co_return;
        if (_messaging && _sessionSerial == serial) {
            if (conversationsRequest > _conversationsShown) {
                _conversations = std::move(conversations);
                _conversationsShown = conversationsRequest;
            }
            if (friendsRequest > _friendsShown) {
                _friends = std::move(friends);
                _friendsShown = friendsRequest;
            }
            syncPresence(_conversations, _friends);
            _keyTrust.observe(_friends, _conversations);
            _unread.update(_conversations, *_messaging);
            co_await _profile.prefetch(avatarOwners(_friends, _conversations));
        }
    } catch (const std::exception &) {
        // The old lists stay; nothing is shown.
    }
    if (!self)
        co_return;
    _loading = false;
    emit changed();
}

QCoro::Task<> AppState::refreshFriends()
{
    if (!_messaging)
        co_return;
    const QPointer<AppState> self(this);
    const MessagingService messaging = *_messaging;
    const quint64 serial = _sessionSerial;
    const quint64 request = ++_listRequests;
    QList<Friend> friends;
    try {
        friends = co_await messaging.getFriends();
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !_messaging || _sessionSerial != serial || request < _friendsShown)
        co_return;
    syncPresence(_conversations, friends);
    _friends = std::move(friends);
    _friendsShown = request;
    _keyTrust.observe(_friends, {});
    emit changed();
}

QCoro::Task<> AppState::removeFriend(qint64 id)
{
    const QPointer<AppState> self(this);
    co_await _api.del(QStringLiteral("/api/friends/%1").arg(id));
    if (self)
        co_await refresh();
}

QCoro::Task<> AppState::logout()
{
    if (_loggingOut)
        co_return;
    _loggingOut = true;
    _realtime.disconnect();
    _eventRefresh.cancel();
    if (_lan)
        _lan->stop();
    try {
        co_await _authService.logout();
    } catch (...) {
        _loggingOut = false;
        throw;
    }
    _loggingOut = false;
    // What broke off is of no use to another account.
    if (_session)
        PartialDownloads(partialDownloadsFolder(_storage, _session->userId)).removeAll();
    _session.reset();
    _messaging.reset();
    _files.reset();
    _lan.reset();
    _lanFiles.reset();
    _unread.stop();
    _conversations.clear();
    _drafts.stop();
    _friends.clear();
    _keyTrust.setAccount(std::nullopt);
    _profile.clear();
    _crypto.forgetMessageKeys();
    emit changed();
}

QCoro::Task<> AppState::deleteAccount()
{
    const std::optional<qint64> account = _ownId();
    co_await _api.del(QStringLiteral("/api/auth/me"));
    co_await logout();
    // After the sign-out, so that nothing of the session writes the folder again.
    if (account)
        removeAccountFolder(_storage, *account);
}

void AppState::_handleUnauthorized()
{
    if (!_session || _loggingOut)
        return;
    _setSessionExpired(true);
    _signOutExpired();
}

QCoro::Task<> AppState::_signOutExpired()
{
    try {
        co_await logout();
    } catch (...) {
        // The stored session could not be cleared; the next start offers it again.
    }
}

QCoro::Task<bool> AppState::loadProfile()
{
    co_return co_await _profile.load();
}

QCoro::Task<> AppState::updateProfile(QString nickname, std::optional<QString> username)
{
    const std::optional<qint64> requester = _ownId();
    const std::optional<QString> stored = co_await _profile.update(std::move(nickname), std::move(username));
    // The name is that of the account that asked, not of one signed in meanwhile.
    if (_session && _session->userId == requester && stored && *stored != _session->username) {
        SessionData renamed = *_session;
        renamed.username = *stored;
        _session = renamed;
        co_await _authService.saveSession(std::move(renamed));
    }
    emit changed();
    co_await _profile.loadOwnAvatar();
}

QCoro::Task<> AppState::uploadAvatar(QByteArray bytes, QString filename)
{
    co_await _profile.uploadAvatar(std::move(bytes), std::move(filename));
}

QCoro::Task<> AppState::fetchAvatar(qint64 userId)
{
    co_await _profile.fetchAvatar(userId);
}

QCoro::Task<nlohmann::json> AppState::getDevices()
{
    ApiClient::QueryItems query;
    query.emplaceBack(QStringLiteral("selfDeviceId"), _deviceId.value_or(QString()));
    nlohmann::json devices = co_await _api.get(QStringLiteral("/api/devices"), std::move(query));
    requireObjectArray(devices);
    co_return devices;
}

QCoro::Task<QStringList> AppState::claimInviteCode()
{
    const nlohmann::json codes = co_await _api.post(QStringLiteral("/api/invite-codes"));
    QStringList texts;
    for (const nlohmann::json &code : requireArray(codes))
        texts << (code.is_string() ? QString::fromStdString(code.get<std::string>())
                                   : QString::fromStdString(code.dump()));
    co_return texts;
}

QCoro::Task<> AppState::setDeviceName(std::optional<QString> name)
{
    std::optional<QString> trimmed;
    if (name && !name->trimmed().isEmpty())
        trimmed = name->trimmed();
    _deviceName = trimmed;
    co_await _settings.setDeviceName(trimmed);
    emit changed();
}

QCoro::Task<> AppState::setFileDir(std::optional<QString> dir)
{
    _fileDir = folderSetting(dir);
    co_await _settings.setFileDir(_fileDir);
    emit changed();
}

QCoro::Task<> AppState::setImageDir(std::optional<QString> dir)
{
    _imageDir = folderSetting(dir);
    co_await _settings.setImageDir(_imageDir);
    emit changed();
}

QCoro::Task<> AppState::setMessageNotifications(bool on)
{
    _messageNotifications = on;
    co_await _settings.setMessageNotifications(on);
    emit changed();
}

void AppState::setHighContrast(bool on)
{
    if (_highContrast == on)
        return;
    _highContrast = on;
    _settings.setHighContrast(on);
    emit changed();
}

void AppState::setLanguage(const QString &choice)
{
    const QString known =
        choice == QLatin1String("zh_CN") || choice == QLatin1String("en") ? choice : QString();
    if (_language == known)
        return;
    _language = known;
    _settings.setLanguage(known);
    emit changed();
}

void AppState::setTextScale(int percent)
{
    percent = std::clamp(percent, minTextScale, maxTextScale);
    if (_textScale == percent)
        return;
    _textScale = percent;
    _settings.setTextScale(percent);
    emit changed();
}

void AppState::_connectWs()
{
    if (!_session || !_realtimeEnabled)
        return;
    _realtime.connectAs({_session->token, _deviceId, _deviceName});
}

void AppState::_onConversationChanged(const nlohmann::json &data)
{
    _eventRefresh.request();
    _emitChatEvent(data);
}

// What arrived while the connection was down was never announced.
void AppState::_catchUp()
{
    _eventRefresh.request();
    emit chatEvents(-1);
}

// A 401 to this request ends the session, as it does for any request.
QCoro::Task<> AppState::_confirmSession()
{
    if (!_session)
        co_return;
    try {
        co_await _api.get(QStringLiteral("/api/users/me"));
    } catch (const std::exception &) {
        // Any other answer leaves the reconnection to go on as before.
    }
}

void AppState::_updatePresence(qint64 userId, bool online)
{
    for (Conversation &conversation : _conversations) {
        if (conversation.peerId == userId)
            conversation.online = online;
    }
    for (Friend &friend_ : _friends) {
        if (friend_.id == userId)
            friend_.online = online;
    }
    emit changed();
}

void AppState::_emitChatEvent(const nlohmann::json &data)
{
    emit chatEvents(RealtimeLink::chatPeer(data, _ownId()));
}

} // namespace parlo
