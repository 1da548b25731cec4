// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/record_reader.h"

#include <QCoreApplication>

namespace parlo {

// The text is what a user sees through friendlyError: the reply was not what the client speaks.
RecordFormatError::RecordFormatError(std::string key)
    : std::runtime_error(
          QCoreApplication::translate("RecordReader", "服务器返回异常，请稍后重试").toStdString()),
      _key(std::move(key))
{
}

// The reader keeps a reference to the record, so the JSON must outlive the reader.
RecordReader::RecordReader(const nlohmann::json &record) : _record(record)
{
    if (!record.is_object())
        throw RecordFormatError("record");
}

// A key set to JSON null counts as absent. The optional getters then return nullopt, and the
// required ones throw.
const nlohmann::json *RecordReader::_given(const char *key) const
{
    const auto found = _record.find(key);
    if (found == _record.end() || found->is_null())
        return nullptr;
    return &*found;
}

std::optional<qint64> RecordReader::integer(const char *key) const
{
    const nlohmann::json *value = _given(key);
    if (!value)
        return std::nullopt;
    // An unsigned value above INT64_MAX would not fit in qint64, so it is rejected. For example,
    // 9223372036854775808 throws while 9223372036854775807 passes.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        throw RecordFormatError(key);
    // Floats, strings and booleans fail here; nlohmann does not treat 3.0 as an integer.
    if (!value->is_number_integer())
        throw RecordFormatError(key);
    return value->get<qint64>();
}

std::optional<QString> RecordReader::text(const char *key) const
{
    const nlohmann::json *value = _given(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw RecordFormatError(key);
    // QString::fromStdString decodes the bytes as UTF-8.
    return QString::fromStdString(value->get_ref<const std::string &>());
}

std::optional<bool> RecordReader::boolean(const char *key) const
{
    const nlohmann::json *value = _given(key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw RecordFormatError(key);
    return value->get<bool>();
}

std::optional<QDateTime> RecordReader::time(const char *key) const
{
    const std::optional<QString> value = text(key);
    if (!value)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*value, Qt::ISODateWithMs);
    // Text that is not an ISO 8601 date-time throws instead of reading as absent.
    if (!parsed.isValid())
        throw RecordFormatError(key);
    // The time is converted from whatever offset the text carried to local time, which is what the
    // models' time fields hold.
    return parsed.toLocalTime();
}

qint64 RecordReader::requiredInteger(const char *key) const
{
    if (const auto value = integer(key))
        return *value;
    // Reached only for a missing or null key. A value of the wrong type has already thrown inside
    // integer().
    throw RecordFormatError(key);
}

QString RecordReader::requiredText(const char *key) const
{
    // The optional is moved from, so the string is handed over rather than copied.
    if (auto value = text(key))
        return *std::move(value);
    throw RecordFormatError(key);
}

QDateTime RecordReader::requiredTime(const char *key) const
{
    if (auto value = time(key))
        return *std::move(value);
    throw RecordFormatError(key);
}

} // namespace parlo
