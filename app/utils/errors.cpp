// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/errors.h"

#include "crypto/crypto_errors.h"

#include <QCoreApplication>
#include <optional>

namespace parlo {

namespace {

// Names for the runtime_error text, not for the user. Other falls through to the generic name.
const char *kindName(NetworkFailure::Kind kind)
{
    switch (kind) {
    case NetworkFailure::Kind::Cancelled:
        return "cancelled";
    case NetworkFailure::Kind::ConnectTimeout:
        return "connect time-out";
    case NetworkFailure::Kind::SendTimeout:
        return "send time-out";
    case NetworkFailure::Kind::ReceiveTimeout:
        return "receive time-out";
    case NetworkFailure::Kind::BadCertificate:
        return "certificate not accepted";
    case NetworkFailure::Kind::BadResponse:
        return "bad response";
    case NetworkFailure::Kind::ConnectionFailed:
        return "connection failed";
    case NetworkFailure::Kind::Other:
        break;
    }
    return "network failure";
}

// BadResponse with status 404 gives "bad response (HTTP 404)"; a status of 0 adds nothing.
std::string describe(NetworkFailure::Kind kind, int status)
{
    std::string text = kindName(kind);
    if (status != 0)
        text += " (HTTP " + std::to_string(status) + ")";
    return text;
}

// Only the HTTP statuses with a text of their own are mapped. Any other status gives nullopt, so
// each caller picks its own fallback.
std::optional<QString> statusText(int status)
{
    switch (status) {
    case 400:
        // The "Errors" context lets the translation files replace these source texts per language.
        return QCoreApplication::translate("Errors", "请求有误，请检查输入后重试");
    case 401:
        return QCoreApplication::translate("Errors", "登录已失效，请重新登录");
    case 403:
        return QCoreApplication::translate("Errors", "没有权限执行此操作");
    case 404:
        return QCoreApplication::translate("Errors", "找不到对应的内容");
    case 409:
        return QCoreApplication::translate("Errors", "数据冲突，请刷新后重试");
    case 413:
        return QCoreApplication::translate("Errors", "文件过大，服务器拒绝接收");
    case 429:
        return QCoreApplication::translate("Errors", "操作过于频繁，请稍后再试");
    case 500:
        return QCoreApplication::translate("Errors", "服务器出了点问题，请稍后重试");
    case 502:
        return QCoreApplication::translate("Errors", "服务器暂时不可用，请稍后重试");
    case 503:
        return QCoreApplication::translate("Errors", "服务器正在维护，请稍后重试");
    case 504:
        return QCoreApplication::translate("Errors", "服务器响应超时，请稍后重试");
    default:
        return std::nullopt;
    }
}

QString networkTrouble()
{
    return QCoreApplication::translate("Errors", "网络异常，请稍后重试");
}

QString networkText(const NetworkFailure &failure)
{
    // Each kind except BadResponse and Other has one fixed text, whatever its status.
    switch (failure.kind()) {
    case NetworkFailure::Kind::Cancelled:
        return QCoreApplication::translate("Errors", "已取消");
    case NetworkFailure::Kind::ConnectTimeout:
        return QCoreApplication::translate("Errors", "连接服务器超时，请检查网络后重试");
    case NetworkFailure::Kind::SendTimeout:
        return QCoreApplication::translate("Errors", "上传超时，请检查网络后重试");
    case NetworkFailure::Kind::ReceiveTimeout:
        return QCoreApplication::translate("Errors", "服务器响应超时，请稍后重试");
    case NetworkFailure::Kind::BadCertificate:
        return QCoreApplication::translate("Errors", "服务器证书无效，无法建立安全连接");
    case NetworkFailure::Kind::BadResponse:
        // A BadResponse whose status has no text of its own, for example 418, gets the general
        // network text.
        return statusText(failure.status()).value_or(networkTrouble());
    case NetworkFailure::Kind::ConnectionFailed:
        return QCoreApplication::translate("Errors", "无法连接服务器，请检查网络或服务器地址");
    case NetworkFailure::Kind::Other:
        break;
    }
    // For Other: no status gives the general text, a mapped status gives its text, and an unmapped
    // one such as 418 gives the general text with the number filled into %1.
    if (failure.status() == 0)
        return networkTrouble();
    return statusText(failure.status())
        .value_or(QCoreApplication::translate("Errors", "网络异常（%1）").arg(failure.status()));
}

} // namespace

// what() carries the UTF-8 form of the message, so code that only sees std::exception still has
// it.
ApiException::ApiException(const QString &message)
    : std::runtime_error(message.toStdString()), _message(message)
{
}

// what() holds the developer text from `describe`; the user's text is built later by networkText.
NetworkFailure::NetworkFailure(Kind kind, int status)
    : std::runtime_error(describe(kind, status)), _kind(kind), _status(status)
{
}

QString friendlyError(const std::exception &error)
{
    // The program's own types are tested before the fallback to what(), because both derive from
    // std::runtime_error and would otherwise show their raw text.
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return api->message();
    if (const auto *network = dynamic_cast<const NetworkFailure *>(&error))
        return networkText(*network);
    // Their messages are English and for developers.
    if (dynamic_cast<const CryptoError *>(&error))
        return QCoreApplication::translate("Errors", "加密数据无效或已损坏");
    // C++ exceptions carry no type prefix, so the message is used as it is.
    const QString text = QString::fromUtf8(error.what());
    // Blank messages, and messages longer than 120 UTF-16 units (a long library message, say), are
    // replaced by the generic failure text.
    if (text.trimmed().isEmpty() || text.size() > 120)
        return QCoreApplication::translate("Errors", "操作失败，请稍后重试");
    return text;
}

QString friendlyError(std::exception_ptr error)
{
    // A null pointer skips the rethrow and gets the generic text. So does an exception not derived
    // from std::exception, which the catch-all swallows.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return friendlyError(e);
    } catch (...) {
    }
    return QCoreApplication::translate("Errors", "操作失败，请稍后重试");
}

} // namespace parlo
