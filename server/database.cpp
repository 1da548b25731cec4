// SPDX-License-Identifier: GPL-3.0-or-later
#include "database.h"

#include <QSqlError>
#include <stdexcept>

namespace parlo {

namespace {

// Each entry moves the schema one version up; never edit a released step.
const char *const migrations[] = {
    R"(CREATE TABLE meta (key TEXT PRIMARY KEY, value BLOB NOT NULL);
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT NOT NULL,
  username_key TEXT NOT NULL UNIQUE,
  salt TEXT NOT NULL,
  auth_hash BLOB NOT NULL,
  id_pub TEXT NOT NULL,
  enc_priv TEXT NOT NULL,
  nickname TEXT,
  avatar TEXT,
  avatar_type TEXT,
  created_at TEXT NOT NULL);
CREATE TABLE sessions (
  token_hash BLOB PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL);
CREATE TABLE invite_codes (
  code TEXT PRIMARY KEY,
  owner_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  used_by INTEGER,
  created_at TEXT NOT NULL);
CREATE TABLE friendships (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  friend_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (user_id, friend_id));
CREATE TABLE files (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uploader_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  size INTEGER NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sender_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  receiver_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  content TEXT NOT NULL,
  metadata TEXT,
  status TEXT NOT NULL DEFAULT 'normal',
  burn_after INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  sender_device_id TEXT,
  target_device_id TEXT,
  file_id INTEGER);
CREATE INDEX messages_pair ON messages (sender_id, receiver_id, id);
CREATE INDEX messages_file ON messages (file_id);
CREATE TABLE devices (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  device_name TEXT,
  platform TEXT,
  last_seen TEXT NOT NULL,
  PRIMARY KEY (user_id, device_id));)",
};

// QSqlQuery runs one statement at a time, so a migration script is split on ';'. Pieces made only
// of whitespace, such as the newline after the final ';', are dropped. A ';' inside a literal or a
// trigger body would also split the text, so migration steps must not contain one.
QStringList statements(const QString &script)
{
    QStringList out;
    for (const QString &part : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            out << part;
    }
    return out;
}

} // namespace

// Qt keeps named connections in a process-wide registry. Building the name from this object's
// address gives each live Database its own connection.
Database::Database(const QString &filePath)
    : _name(QStringLiteral("parlo-server-%1").arg(reinterpret_cast<quintptr>(this)))
{
    _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
    _db.setDatabaseName(filePath);
    if (!_db.open())
        throw std::runtime_error("cannot open database: " + _db.lastError().text().toStdString());
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    _migrate();
}

// removeDatabase expects no QSqlDatabase handle for the name to remain, so the connection is
// closed and this object's handle is released first.
Database::~Database()
{
    _db.close();
    _db = QSqlDatabase();
    QSqlDatabase::removeDatabase(_name);
}

// Values bind in list order to the '?' placeholders. The executed query is returned still active
// so that callers can step through its rows with next().
QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(_db);
    if (!query.prepare(sql))
        throw std::runtime_error("cannot prepare statement: " + query.lastError().text().toStdString());
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw std::runtime_error("statement failed: " + query.lastError().text().toStdString());
    return query;
}

// Existence checks of the form "SELECT 1 ..." map to has_value(). A row whose first column is NULL
// still yields a value, just a null QVariant.
std::optional<QVariant> Database::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    if (!query.next())
        return std::nullopt;
    return query.value(0);
}

qint64 Database::insert(const QString &sql, const QVariantList &values)
{
    return exec(sql, values).lastInsertId().toLongLong();
}

void Database::_migrate()
{
    // A fresh file reports user_version 0, so every step runs. With the single step here, a new
    // file runs migrations[0] and is set to version 1; a later start finds 1 equal to latest and
    // runs nothing.
    const int current = scalar(QStringLiteral("PRAGMA user_version"))->toInt();
    const int latest = int(std::size(migrations));
    if (current > latest)
        throw std::runtime_error("database was written by a newer server");
    for (int version = current; version < latest; ++version) {
        // Each step and its version bump share one Transaction. If any statement throws, the
        // destructor rolls the step back and user_version keeps its old value.
        Transaction tx(*this);
        for (const QString &sql : statements(QString::fromUtf8(migrations[version])))
            exec(sql);
        // PRAGMA takes no bound values; the version is our own integer.
        exec(QStringLiteral("PRAGMA user_version=%1").arg(version + 1));
        tx.commit();
    }
}

// This begins a transaction on the one shared connection. SQLite refuses a BEGIN while a
// transaction is already open, so this throws, and code that runs inside a caller's transaction
// must not open its own.
Database::Transaction::Transaction(Database &db) : _db(db)
{
    if (!_db._db.transaction())
        throw std::runtime_error("cannot begin transaction");
}

// This is reached without commit() both when the caller returns early and when an exception
// unwinds; either way the work is rolled back.
Database::Transaction::~Transaction()
{
    if (!_done)
        _db._db.rollback();
}

// _done is set only after a successful commit. If the commit throws, the destructor still attempts
// the rollback.
void Database::Transaction::commit()
{
    if (!_db._db.commit())
        throw std::runtime_error("cannot commit transaction");
    _done = true;
}

} // namespace parlo
