// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "router.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace parlo {

class Database;
class InviteCodes;

// Sign-up, sign-in and bearer tokens. Keeps only hashes of the authentication
// hash and of the tokens.
class Accounts final {
public:
    Accounts(Database &db, InviteCodes &invites);

    void addRoutes(Router &router);
    std::optional<qint64> userForToken(const QByteArray &token) const;
    void remove(qint64 userId);

    // A user name as stored: trimmed, composed, 1 to 32 characters; refuses others.
    static QString checkedUsername(const QString &typed);
    // The form two user names are compared in (letter case and composition ignored).
    static QString usernameKey(const QString &username);

private:
    Reply _salt(const Call &call);
    Reply _register(const Call &call);
    Reply _login(const Call &call);
    QString _issueToken(qint64 userId);

    Database &_db;
    InviteCodes &_invites;
    QByteArray _saltKey;
};

} // namespace parlo
