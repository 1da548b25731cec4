// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace parlo {

// A server record that cannot be read: not an object, or a key of the wrong type.
// The whole request that returned it fails; `key()` names the culprit for diagnostics.
class RecordFormatError : public std::runtime_error {
public:
    explicit RecordFormatError(std::string key);

    const std::string &key() const { return _key; }

private:
    std::string _key;
};

// Reads the members of one JSON object. An absent key and null mean "not given";
// a value of another type raises RecordFormatError.
class RecordReader {
public:
    // Raises RecordFormatError when `record` is not an object.
    explicit RecordReader(const nlohmann::json &record);

    qint64 requiredInteger(const char *key) const;
    QString requiredText(const char *key) const;
    QDateTime requiredTime(const char *key) const;

    std::optional<qint64> integer(const char *key) const;
    std::optional<QString> text(const char *key) const;
    std::optional<bool> boolean(const char *key) const;
    // ISO 8601 text, converted to local time.
    std::optional<QDateTime> time(const char *key) const;

private:
    const nlohmann::json *_given(const char *key) const;

    const nlohmann::json &_record;
};

// Reads a JSON array of records; any element that fails fails the whole list.
template <typename Record> QList<Record> readRecords(const nlohmann::json &list)
{
    if (!list.is_array())
        throw RecordFormatError("list");
    QList<Record> records;
    records.reserve(qsizetype(list.size()));
    for (const auto &element : list)
        records.append(Record::fromJson(element));
    return records;
}

} // namespace parlo
