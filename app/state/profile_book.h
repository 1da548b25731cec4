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
// is asked for after each request: another account may have signed in meanwhile.
class ProfileBook : public QObject {
    Q_OBJECT

public:
    using OwnId = std::function<std::optional<qint64>()>;

    ProfileBook(ApiClient &api, OwnId ownId, QObject *parent = nullptr);

    const std::optional<QString> &nickname() const { return _nickname; }
    // Only its presence is used: it says whether there is an image to download.
    const std::optional<QString> &avatar() const { return _avatar; }
    std::optional<QByteArray> avatarOf(qint64 userId) const;

    // Failures are swallowed: the old fields stay.
    QCoro::Task<> load();
    // Sets the fields without announcing them; returns the user name the server now keeps.
    QCoro::Task<std::optional<QString>> update(QString nickname, std::optional<QString> username);
    QCoro::Task<> uploadAvatar(QByteArray bytes, QString filename);
    // Downloads an avatar that is not cached yet; failures and empty bodies store nothing.
    QCoro::Task<> fetchAvatar(qint64 userId);
    // Downloads the missing ones of `userIds` one after the other; one `changed` at the end if any arrived.
    QCoro::Task<> prefetch(QList<qint64> userIds);
    QCoro::Task<> loadOwnAvatar();

signals:
    void changed();

private:
    void _setFields(const nlohmann::json &result);
    QCoro::Task<bool> _download(qint64 userId);

    ApiClient &_api;
    OwnId _ownId;
    std::optional<QString> _nickname;
    std::optional<QString> _avatar;
    QHash<qint64, QByteArray> _avatarCache;
};

} // namespace parlo
