// SPDX-License-Identifier: GPL-3.0-or-later
#include "invite_codes.h"

#include "database.h"
#include "records.h"
#include "secrets.h"

namespace parlo {

namespace {

// Codes are compared in upper case, so a user may type them either way.
QString normalised(const QString &code)
{
    // Surrounding whitespace is ignored as well, so a code made only of spaces normalises to
    // empty.
    return code.trimmed().toUpper();
}

} // namespace

void InviteCodes::addRoutes(Router &router)
{
    router.add(Router::Method::Post, QStringLiteral("/api/invite-codes"), Router::Access::Member,
               [this](const Call &call) {
                   nlohmann::json list = nlohmann::json::array();
                   for (const QString &code : _claim(call.userId()))
                       list.push_back(code.toStdString());
                   return Reply::data(list);
               });
}

// INSERT OR IGNORE keeps an existing row, and with it its used_by, when the server restarts with
// the same codes. Codes that are empty after normalising are skipped.
QStringList InviteCodes::prepareOperatorCodes(const QStringList &given)
{
    for (const QString &code : given) {
        if (!normalised(code).isEmpty())
            _db.exec(
                QStringLiteral(
                    "INSERT OR IGNORE INTO invite_codes (code, owner_id, created_at) VALUES (?, NULL, ?)"),
                {normalised(code), records::now()});
    }
    const auto unusedOperatorCodes = [this] {
        QStringList codes;
        QSqlQuery q = _db.exec(QStringLiteral("SELECT code FROM invite_codes WHERE owner_id IS NULL AND "
                                              "used_by IS NULL ORDER BY created_at, code"));
        while (q.next())
            codes << q.value(0).toString();
        return codes;
    };
    QStringList codes = unusedOperatorCodes();
    // A code is generated only when none was given and none is left unused. If the given codes are
    // all used, the result is an empty list.
    if (given.isEmpty() && codes.isEmpty()) {
        _db.exec(QStringLiteral("INSERT INTO invite_codes (code, owner_id, created_at) VALUES (?, NULL, ?)"),
                 {_newCode(), records::now()});
        codes = unusedOperatorCodes();
    }
    return codes;
}

// Ownership is not checked: operator codes and account codes count alike.
bool InviteCodes::isUnused(const QString &code)
{
    return _db
        .scalar(QStringLiteral("SELECT 1 FROM invite_codes WHERE code = ? AND used_by IS NULL"),
                {normalised(code)})
        .has_value();
}

bool InviteCodes::consume(const QString &code, qint64 userId)
{
    // The conditional UPDATE changes a row only when the code exists and is unused. If two
    // sign-ups race for one code, the second changes no row and gets false.
    return _db.exec(QStringLiteral("UPDATE invite_codes SET used_by = ? WHERE code = ? AND used_by IS NULL"),
                    {userId, normalised(code)})
               .numRowsAffected() == 1;
}

QStringList InviteCodes::_claim(qint64 userId)
{
    Database::Transaction tx(_db);
    // The count includes used codes, so an account tops up to perAccount codes made, not
    // perAccount unused ones. For example, 3 made gives 2 new inserts and 5 made gives none; only
    // the unused ones are returned. The transaction keeps the count and the inserts together.
    const int made =
        _db.scalar(QStringLiteral("SELECT COUNT(*) FROM invite_codes WHERE owner_id = ?"), {userId})->toInt();
    for (int i = made; i < perAccount; ++i)
        _db.exec(QStringLiteral("INSERT INTO invite_codes (code, owner_id, created_at) VALUES (?, ?, ?)"),
                 {_newCode(), userId, records::now()});
    QStringList codes;
    QSqlQuery q = _db.exec(
        QStringLiteral(
            "SELECT code FROM invite_codes WHERE owner_id = ? AND used_by IS NULL ORDER BY created_at, code"),
        {userId});
    while (q.next())
        codes << q.value(0).toString();
    tx.commit();
    return codes;
}

QString InviteCodes::_newCode()
{
    // 10 symbols of a 32-letter alphabet without look-alikes: 50 bits.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (;;) {
        const QByteArray random = secrets::randomBytes(10);
        QString code;
        // 256 is a multiple of 32, so the modulo leaves every symbol equally likely.
        for (char byte : random)
            code += QLatin1Char(alphabet[static_cast<unsigned char>(byte) % 32]);
        // A clash with any stored code, used or not, draws a fresh code, so a new code never
        // equals an existing primary key.
        if (!_db.scalar(QStringLiteral("SELECT 1 FROM invite_codes WHERE code = ?"), {code}))
            return code;
    }
}

} // namespace parlo
