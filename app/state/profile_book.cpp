// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/profile_book.h"

#include "network/api_client.h"
#include "services/result_fields.h"

namespace parlo {

namespace {

QString avatarPath(qint64 userId)
{
    // Example: user 7 gives "/api/users/7/avatar".
    return QStringLiteral("/api/users/%1/avatar").arg(userId);
}

} // namespace

ProfileBook::ProfileBook(ApiClient &api, OwnId ownId, QObject *parent)
    : QObject(parent), _api(api), _ownId(std::move(ownId))
{
}

std::optional<QByteArray> ProfileBook::avatarOf(qint64 userId) const
{
    const auto found = _avatarCache.constFind(userId);
    if (found == _avatarCache.constEnd())
        return std::nullopt;
    // None means not downloaded in this run, or the download failed or returned nothing.
    return *found;
}

void ProfileBook::_setFields(const nlohmann::json &result)
{
    _nickname = optionalString(result, "nickname");
    _avatar = optionalString(result, "avatar");
}

QCoro::Task<bool> ProfileBook::load()
{
    // The id is taken before the request so that `_stillSignedIn` can compare it with the id once
    // the reply is in.
    const std::optional<qint64> asker = _ownId();
    try {
        const nlohmann::json result = co_await _api.get(QStringLiteral("/api/users/me"));
        // If the user signed out or switched accounts while waiting, the reply is dropped.
        if (!_stillSignedIn(asker))
            co_return false;
        _setFields(result);
        emit changed();
    } catch (...) {
        // Any failure ends here, before the avatar download is tried.
        co_return false; // background work: the previous fields stay
    }
    // This runs after `_setFields`, because `loadOwnAvatar` downloads only when `_avatar` is set.
    co_await loadOwnAvatar();
    co_return true;
}

QCoro::Task<std::optional<QString>> ProfileBook::update(QString nickname, std::optional<QString> username)
{
    nlohmann::ordered_json body{{"nickname", nickname.toStdString()}};
    if (username)
        body["username"] = username->toStdString();
    const std::optional<qint64> asker = _ownId();
    // Failures are not caught here; they reach the caller.
    const nlohmann::json result = co_await _api.put(QStringLiteral("/api/users/me"), std::move(body));
    if (_stillSignedIn(asker))
        _setFields(result);
    // The user name is returned even when the account signed out meanwhile.
    co_return optionalString(result, "username");
}

QCoro::Task<> ProfileBook::uploadAvatar(QByteArray bytes, QString filename)
{
    const std::optional<qint64> asker = _ownId();
    const nlohmann::json result = co_await _api.uploadFile(QStringLiteral("/api/users/me/avatar"),
                                                           std::move(bytes), std::move(filename));
    if (!_stillSignedIn(asker))
        co_return;
    _avatar = optionalString(result, "avatar");
    // `asker` is set because `_stillSignedIn` passed. Dropping the cached image makes
    // `loadOwnAvatar` download the new one.
    _avatarCache.remove(*asker);
    emit changed();
    co_await loadOwnAvatar();
}

QCoro::Task<bool> ProfileBook::_download(qint64 userId)
{
    const std::optional<qint64> asker = _ownId();
    try {
        const QByteArray bytes = co_await _api.downloadFile(avatarPath(userId));
        // An empty body counts as a failure: nothing is cached, so the next occasion downloads
        // again.
        if (bytes.isEmpty() || !_stillSignedIn(asker))
            co_return false;
        _avatarCache.insert(userId, bytes);
        co_return true;
    } catch (...) {
        co_return false; // tried again on the next occasion
    }
}

QCoro::Task<> ProfileBook::fetchAvatar(qint64 userId)
{
    // A cached id is not downloaded again until `uploadAvatar` or `clear` drops its entry.
    if (_avatarCache.contains(userId))
        co_return;
    const bool stored = co_await _download(userId);
    if (stored)
        emit changed();
}

QCoro::Task<> ProfileBook::prefetch(QList<qint64> userIds)
{
    bool added = false;
    for (const qint64 userId : userIds) {
        if (_avatarCache.contains(userId))
            continue;
        // Each download is awaited before the next one starts.
        const bool stored = co_await _download(userId);
        added = added || stored;
    }
    if (added)
        emit changed();
}

QCoro::Task<> ProfileBook::loadOwnAvatar()
{
    const std::optional<qint64> ownId = _ownId();
    // Nothing is downloaded while signed out or when the profile names no avatar.
    if (ownId && _avatar)
        co_await fetchAvatar(*ownId);
}

void ProfileBook::clear()
{
    _nickname.reset();
    _avatar.reset();
    _avatarCache.clear();
}

} // namespace parlo
