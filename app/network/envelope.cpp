// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/envelope.h"

#include "utils/errors.h"
#include "utils/json_text.h"

#include <QCoreApplication>
#include <QList>
#include <optional>

namespace parlo {

namespace {

bool marksJson(const QByteArray &contentType)
{
    // Parameters after the first ';' are dropped and case is ignored, so 'Application/JSON;
    // charset=utf-8' gives 'application/json'; 'application/problem+json' also counts.
    const QByteArray mediaType = contentType.split(';').constFirst().trimmed().toLower();
    return mediaType == "application/json" || mediaType.endsWith("+json");
}

// `code` counts when it is an integer or text holding one.
std::optional<qint64> envelopeCode(const nlohmann::json &code)
{
    if (code.is_number_integer())
        return code.get<qint64>();
    // Any other value is dumped to text: a float 0.0 becomes '0.0', which toLongLong rejects, so
    // that code is ignored. Text like ' 12 ' trims to 12.
    const QString text = code.is_string() ? QString::fromStdString(code.get<std::string>())
                                          : QString::fromStdString(code.dump());
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

nlohmann::json decodeBody(const QByteArray &contentType, const QByteArray &body)
{
    // Non-JSON bodies come back as a JSON string, so checkEnvelope can still spot an HTML page.
    if (!marksJson(contentType))
        return QString::fromUtf8(body).toStdString();
    // An empty or whitespace-only JSON body is null, not a parse failure.
    if (body.trimmed().isEmpty())
        return nullptr;
    auto decoded = parseJson(std::string_view(body.constData(), size_t(body.size())));
    // A body marked as JSON that does not parse is a NetworkFailure, not an ApiException.
    if (decoded.is_discarded())
        throw NetworkFailure(NetworkFailure::Kind::Other);
    return decoded;
}

void checkEnvelope(const nlohmann::json &body)
{
    if (body.is_object()) {
        const auto code = body.find("code");
        if (code == body.end())
            return;
        const auto value = envelopeCode(*code);
        // A missing, zero or unreadable code means success. Any other value, such as '401' as
        // text, fails with the server's message when that is a string.
        if (!value || *value == 0)
            return;
        const auto message = body.find("message");
        throw ApiException(message != body.end() && message->is_string()
                               ? QString::fromStdString(message->get<std::string>())
                               : QCoreApplication::translate("Envelope", "未知错误"));
    }
    // Only non-object bodies reach here; text that starts with '<' after trimming is taken as an
    // HTML page.
    if (body.is_string() && QString::fromStdString(body.get<std::string>()).trimmed().startsWith(u'<'))
        throw ApiException(QCoreApplication::translate("Envelope", "服务器返回异常，请稍后重试"));
}

} // namespace parlo
