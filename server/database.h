// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>

namespace parlo {

// The server's SQLite database: one connection, WAL journal, versioned schema.
// Every statement is prepared with bound values; nothing from a request is
// ever spliced into SQL text.
class Database final {
public:
    explicit Database(const QString &filePath);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs one statement; throws std::runtime_error when it fails.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, or nothing when there is no row.
    std::optional<QVariant> scalar(const QString &sql, const QVariantList &values = {});
    qint64 insert(const QString &sql, const QVariantList &values);

    // A transaction that rolls back unless committed.
    class Transaction final {
    public:
        explicit Transaction(Database &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        Database &_db;
        bool _done = false;
    };

private:
    void _migrate();

    QString _name;
    QSqlDatabase _db;
};

} // namespace parlo
