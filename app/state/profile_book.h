// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

class ApiClient;

// The user's own profile fields as last read from the server, and the avatar
// images downloaded in this run. Each change is one `changed`. The own user id
// is asked for after each request: a reply that comes back after its account
// signed out is dropped.
class ProfileBook : public QObject {
    Q_OBJECT

public:
    using OwnId = std::function<std::optional<qint64>()>;

    ProfileBook(ApiClient &api, OwnId ownId, QObject *parent = nullptr);

    const std::optional<QString> &nickname() const { return _nickname; }
    // Only its presence is used: it says whether there is an image to download.
    const std::optional<QString> &avatar() const { return _avatar; }
    std::optional<QByteArray> avatarOf(qint64 userId) const;

    // False when the fields were not read for the account still signed in;
    // failures are swallowed and the old fields stay.
    QCoro::Task<bool> load();
    // Sets the fields without announcing them; returns the user name the server now keeps.
    QCoro::Task<std::optional<QString>> update(QString nickname, std::optional<QString> username);
    QCoro::Task<> uploadAvatar(QByteArray bytes, QString filename);
    // Downloads an avatar that is not cached yet; failures and empty bodies store nothing.
    QCoro::Task<> fetchAvatar(qint64 userId);
    // Downloads the missing ones of `userIds` one after the other; one `changed` at the end if any arrived.
    QCoro::Task<> prefetch(QList<qint64> userIds);
    QCoro::Task<> loadOwnAvatar();
    // Forgets the fields and the avatars at sign-out. Announces nothing: the sign-out
    // is announced with it.
    void clear();

signals:
    void changed();

private:
    void _setFields(const nlohmann::json &result);
    bool _stillSignedIn(std::optional<qint64> asker) const { return asker && _ownId() == asker; }
    QCoro::Task<bool> _download(qint64 userId);

    ApiClient &_api;
    OwnId _ownId;
    std::optional<QString> _nickname;
    std::optional<QString> _avatar;
    QHash<qint64, QByteArray> _avatarCache;
};

} // namespace parlo
