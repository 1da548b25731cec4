// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a server that lies about a user's identity key presents from then on: the key
// written straight into a running parlo-server's database. Tests that use it link Qt6::Sql.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace parlo::test {

inline bool swapKeyOnServer(const QString &dataDir, qint64 userId, const QString &key)
{
    const QString connection = QStringLiteral("key-swap");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dataDir + QStringLiteral("/parlo.sqlite"));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("UPDATE users SET id_pub = ? WHERE id = ?"));
            query.addBindValue(key);
            query.addBindValue(userId);
            done = query.exec() && query.numRowsAffected() == 1;
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return done;
}

} // namespace parlo::test
