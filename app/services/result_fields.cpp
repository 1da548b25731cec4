// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/result_fields.h"

#include "utils/errors.h"

#include <QCoreApplication>

namespace parlo {

namespace {

[[noreturn]] void unusable()
{
    // Every shape error ends here with the same message, whichever field was wrong.
    throw ApiException(QCoreApplication::translate("ResultFields", "服务器返回异常，请稍后重试"));
}

const nlohmann::json &member(const nlohmann::json &result, const char *key)
{
    // A result that is not an object and a missing key are treated alike.
    if (!result.is_object())
        unusable();
    const auto found = result.find(key);
    if (found == result.end())
        unusable();
    return *found;
}

} // namespace

QString requireString(const nlohmann::json &value)
{
    if (!value.is_string())
        unusable();
    return QString::fromStdString(value.get<std::string>());
}

QString requireString(const nlohmann::json &result, const char *key)
{
    return requireString(member(result, key));
}

qint64 requireInteger(const nlohmann::json &result, const char *key)
{
    const nlohmann::json &value = member(result, key);
    // Floats fail even when whole: 3.0 is not an integer here.
    if (!value.is_number_integer())
        unusable();
    return value.get<qint64>();
}

const nlohmann::json &requireArray(const nlohmann::json &result)
{
    if (!result.is_array())
        unusable();
    return result;
}

const nlohmann::json &requireObjectArray(const nlohmann::json &result)
{
    // Every element is checked before the array is returned; an empty array passes.
    for (const nlohmann::json &element : requireArray(result)) {
        if (!element.is_object())
            unusable();
    }
    return result;
}

std::optional<QString> optionalString(const nlohmann::json &result, const char *key)
{
    // Never raises: a non-object result, a missing key, null or any other non-string all give
    // nullopt.
    if (!result.is_object())
        return std::nullopt;
    const auto found = result.find(key);
    if (found == result.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace parlo
