// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHttpServerRequest>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// One request as a handler sees it: the HTTP request, the path's captured
// ids, and the signed-in user when the route needs one.
class Call final {
public:
    Call(const QHttpServerRequest &request, QStringList captures, qint64 userId)
        : _request(request), _captures(std::move(captures)), _userId(userId)
    {
    }

    qint64 userId() const { return _userId; }
    // The n-th decimal id captured from the path; 404 when it is out of range.
    qint64 id(int n = 0) const;

    // A request header's value; empty when there is none.
    QByteArray header(const QByteArray &name) const { return _request.value(name); }
    // The body as a JSON object; 400 when it is anything else.
    nlohmann::json jsonObject() const;
    std::optional<QString> query(const QString &key) const;
    // The query value as an integer; 400 when absent or not an integer.
    qint64 queryInteger(const QString &key) const;

private:
    const QHttpServerRequest &_request;
    QStringList _captures;
    qint64 _userId;
};

// Reading members of a JSON request body; a wrong type answers 400.
namespace input {
QString string(const nlohmann::json &object, const char *key);
std::optional<QString> optionalString(const nlohmann::json &object, const char *key);
qint64 integer(const nlohmann::json &object, const char *key);
bool optionalBool(const nlohmann::json &object, const char *key, bool fallback);
} // namespace input

} // namespace parlo
