// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "router.h"

#include <QStringList>

namespace parlo {

class Database;

// Single-use invite codes: those the server issues to its operator and those
// each account may hand out (a few per account, ever).
class InviteCodes final {
public:
    static constexpr int perAccount = 5;

    explicit InviteCodes(Database &db) : _db(db) {}

    void addRoutes(Router &router);
    // Stores the operator's codes; when none is given and no operator code is
    // left unused, makes one. Returns every unused operator code.
    QStringList prepareOperatorCodes(const QStringList &given);
    bool isUnused(const QString &code);
    // Marks the code used by `userId`; false when it is unknown or used.
    // Runs inside the caller's transaction.
    bool consume(const QString &code, qint64 userId);

private:
    QStringList _claim(qint64 userId);
    QString _newCode();

    Database &_db;
};

} // namespace parlo
