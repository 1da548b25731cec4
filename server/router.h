// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "call.h"
#include "reply.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <functional>
#include <optional>
#include <vector>

namespace parlo {

// Maps method and path to a handler, checks the bearer token of member-only
// routes, turns raised errors into envelopes and logs every request.
class Router final {
public:
    using Method = QHttpServerRequest::Method;
    using Handler = std::function<Reply(const Call &)>;
    // The user id a bearer token belongs to, or nothing.
    using Authenticator = std::function<std::optional<qint64>(const QByteArray &token)>;
    enum class Access { Public, Member };

    explicit Router(Authenticator authenticate) : _authenticate(std::move(authenticate)) {}

    // `pattern` is a path in which each `{id}` stands for a decimal id.
    void add(Method method, const QString &pattern, Access access, Handler handler);
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder) const;
    // The user an "Authorization: Bearer" header value names; raises 401 otherwise.
    qint64 userFor(const QByteArray &authorization) const;

private:
    struct Route {
        Method method;
        QRegularExpression path;
        Access access;
        Handler handler;
    };

    Reply _answer(const QHttpServerRequest &request) const;

    Authenticator _authenticate;
    std::vector<Route> _routes;
};

} // namespace parlo
