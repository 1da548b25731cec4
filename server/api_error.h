// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHttpServerResponder>
#include <QString>
#include <stdexcept>

namespace parlo {

// A failure a handler reports to the client: the HTTP status, the envelope's
// `code` and the Chinese sentence the client shows.
class ApiError : public std::runtime_error {
public:
    using Status = QHttpServerResponder::StatusCode;

    ApiError(Status status, int code, const QString &message)
        : std::runtime_error(message.toStdString()), status(status), code(code), message(message)
    {
    }

    // A refusal the client shows as it stands (HTTP 200, non-zero code).
    static ApiError refused(int code, const QString &message) { return {Status::Ok, code, message}; }
    static ApiError badRequest(const QString &message = QStringLiteral("请求参数有误"))
    {
        return {Status::BadRequest, 400, message};
    }
    static ApiError unauthorized()
    {
        return {Status::Unauthorized, 401, QStringLiteral("登录已失效，请重新登录")};
    }
    static ApiError notFound(const QString &message = QStringLiteral("找不到对应的内容"))
    {
        return {Status::NotFound, 404, message};
    }
    static ApiError tooLarge(const QString &message) { return {Status::PayloadTooLarge, 413, message}; }

    Status status;
    int code;
    QString message;
};

} // namespace parlo
