// SPDX-License-Identifier: GPL-3.0-or-later
#include "call.h"

#include "api_error.h"

#include <QUrlQuery>

namespace parlo {

qint64 Call::id(int n) const
{
    bool ok = false;
    // An index past the captures or a capture that is not a decimal number leaves ok false and
    // answers 404.
    const qint64 value = n < _captures.size() ? _captures[n].toLongLong(&ok) : 0;
    if (!ok)
        throw ApiError::notFound();
    return value;
}

nlohmann::json Call::jsonObject() const
{
    const QByteArray body = _request.body();
    // With exceptions off, malformed JSON parses to a discarded value, which is not an object and
    // so gives 400 like an array or a bare string would.
    nlohmann::json parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!parsed.is_object())
        throw ApiError::badRequest();
    return parsed;
}

std::optional<QString> Call::query(const QString &key) const
{
    const QUrlQuery q = _request.query();
    if (!q.hasQueryItem(key))
        return std::nullopt;
    // FullyDecoded undoes percent-encoding, so "a%20b" arrives as "a b".
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

qint64 Call::queryInteger(const QString &key) const
{
    bool ok = false;
    // An absent key turns into an empty string, which fails toLongLong and gives 400.
    const qint64 value = query(key).value_or(QString()).toLongLong(&ok);
    if (!ok)
        throw ApiError::badRequest();
    return value;
}

namespace input {

QString string(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw ApiError::badRequest();
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalString(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    // An absent key and an explicit null both read as "not given"; any other non-string gives 400.
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw ApiError::badRequest();
    return QString::fromStdString(it->get<std::string>());
}

qint64 integer(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    // Only JSON integers pass: 1.0 and "1" give 400.
    if (it == object.end() || !it->is_number_integer())
        throw ApiError::badRequest();
    return it->get<qint64>();
}

bool optionalBool(const nlohmann::json &object, const char *key, bool fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        throw ApiError::badRequest();
    return it->get<bool>();
}

} // namespace input

} // namespace parlo
