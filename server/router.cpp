// SPDX-License-Identifier: GPL-3.0-or-later
#include "router.h"

#include "api_error.h"
#include "request_log.h"

#include <QElapsedTimer>
#include <QMetaEnum>

namespace parlo {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    // The enum key, for example "Get", is upper-cased to "GET" for the log.
    return QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method))).toUpper();
}

} // namespace

void Router::add(Method method, const QString &pattern, Access access, Handler handler)
{
    // The pattern is escaped first so its characters match literally; the escaped "\{id\}" is then
    // swapped for a group of 1 to 18 digits. For example, "/friends/{id}" matches "/friends/42"
    // but not "/friends/x".
    QString regex = QRegularExpression::escape(pattern);
    regex.replace(QStringLiteral("\\{id\\}"), QStringLiteral("([0-9]{1,18})"));
    // Anchoring means the whole path must match, not just a part of it.
    _routes.push_back({method, QRegularExpression(QLatin1Char('^') + regex + QLatin1Char('$')), access,
                       std::move(handler)});
}

void Router::dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder) const
{
    QElapsedTimer timer;
    timer.start();
    const Reply reply = _answer(request);
    const auto status = reply.send(*responder.socket());
    logRequest(methodName(request.method()), request.url().path(QUrl::FullyEncoded), int(status),
               timer.elapsed());
}

Reply Router::_answer(const QHttpServerRequest &request) const
{
    const QString path = request.url().path();
    bool pathKnown = false;
    // Routes are tried in the order they were added, and the first route that matches both path
    // and method answers.
    for (const Route &route : _routes) {
        const QRegularExpressionMatch match = route.path.match(path);
        if (!match.hasMatch())
            continue;
        pathKnown = true;
        // A path that matches under another method sets pathKnown, so the answer is 405 instead of
        // 404.
        if (route.method != request.method())
            continue;
        QStringList captures = match.capturedTexts();
        // The first capture is the whole match; dropping it leaves the ids in their order in the
        // pattern.
        captures.removeFirst();
        return Reply::guarded([&] {
            // The token is checked inside guarded, so the 401 raised by userFor becomes an
            // envelope; public routes get user id 0.
            const qint64 userId = route.access == Access::Member
                                      ? userFor(request.value(QByteArrayLiteral("Authorization")))
                                      : 0;
            return route.handler(Call(request, std::move(captures), userId));
        });
    }
    if (pathKnown)
        return Reply::failure(
            ApiError(ApiError::Status::MethodNotAllowed, 405, QStringLiteral("不支持的请求方法")));
    return Reply::failure(ApiError::notFound(QStringLiteral("接口不存在")));
}

qint64 Router::userFor(const QByteArray &authorization) const
{
    static const QByteArray scheme = QByteArrayLiteral("Bearer ");
    // The "Bearer " prefix is matched case-sensitively, and what follows it is trimmed before it
    // is checked.
    if (!authorization.startsWith(scheme))
        throw ApiError::unauthorized();
    const auto userId = _authenticate(authorization.mid(scheme.size()).trimmed());
    if (!userId)
        throw ApiError::unauthorized();
    return *userId;
}

} // namespace parlo
