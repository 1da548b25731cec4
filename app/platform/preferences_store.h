// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

namespace parlo {

// Typed per-user preferences (text and 64-bit integers) in one JSON file,
// re-read on every call so any number of stores may share the folder.
// Failures raise StorageError.
class PreferencesStore {
public:
    using Value = std::variant<QString, qint64>;

    explicit PreferencesStore(QString folder);

    // Absent keys give nothing; a value of the other type raises DamagedValue.
    std::optional<QString> string(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;

    void set(const QString &key, const Value &value);
    void remove(const QString &key);

private:
    QString filePath() const;
    nlohmann::ordered_json _read() const;
    void _write(const nlohmann::ordered_json &values) const;

    QString _folder;
};

} // namespace parlo
