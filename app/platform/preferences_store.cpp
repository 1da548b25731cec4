// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/preferences_store.h"

#include "platform/storage_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace parlo {

namespace {

using Json = nlohmann::ordered_json;

// The value under `key`, nothing when absent; a value of another type is damage.
template <typename T>
std::optional<T> typed(const Json &values, const QString &key, bool (Json::*holdsType)() const noexcept)
{
    // _read only ever returns a JSON object, which find needs.
    const auto it = values.find(key.toStdString());
    if (it == values.end())
        return std::nullopt;
    // Calls the given type check, such as &Json::is_string. A key holding 5 read as a string
    // raises DamagedValue naming the key.
    if (!((*it).*holdsType)())
        throw DamagedValue(key);
    return it->template get<T>();
}

} // namespace

PreferencesStore::PreferencesStore(QString folder) : _folder(std::move(folder)) {}

QString PreferencesStore::filePath() const
{
    return QDir(_folder).filePath(QStringLiteral("preferences.json"));
}

std::optional<QString> PreferencesStore::string(const QString &key) const
{
    const auto value = typed<std::string>(_read(), key, &Json::is_string);
    return value ? std::optional(QString::fromStdString(*value)) : std::nullopt;
}

std::optional<qint64> PreferencesStore::integer(const QString &key) const
{
    // is_number_integer accepts signed and unsigned JSON integers alike; get converts to qint64.
    return typed<qint64>(_read(), key, &Json::is_number_integer);
}

void PreferencesStore::set(const QString &key, const Value &value)
{
    auto values = _read();
    // operator[] creates the key when absent. The ordered JSON keeps insertion order, so a new key
    // goes last and existing keys keep their place in the file.
    auto &slot = values[key.toStdString()];
    if (const auto *text = std::get_if<QString>(&value))
        slot = text->toStdString();
    else
        slot = std::get<qint64>(value);
    _write(values);
}

void PreferencesStore::remove(const QString &key)
{
    auto values = _read();
    // erase returns how many entries it removed; a missing key leaves the file unwritten.
    if (values.erase(key.toStdString()) > 0)
        _write(values);
}

// A file that is not a JSON object cannot be repaired: it reads as empty, and
// the next write replaces it, so a damaged file never blocks the program.
nlohmann::ordered_json PreferencesStore::_read() const
{
    QFile file(filePath());
    // A missing file is an empty store, not an error; only a file that exists but cannot be opened
    // raises.
    if (!file.exists())
        return nlohmann::ordered_json::object();
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(QCoreApplication::translate("PreferencesStore", "无法读取本地设置"));
    const QByteArray text = file.readAll();
    // With exceptions off, malformed JSON parses to a discarded value, which is_object rejects.
    auto values = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    return values.is_object() ? values : nlohmann::ordered_json::object();
}

void PreferencesStore::_write(const nlohmann::ordered_json &values) const
{
    QSaveFile file(filePath());
    // QSaveFile writes a temporary file and commit moves it over preferences.json, so a reader
    // sees the old or the new contents, never a mix. The chain stops at the first failing step,
    // and the file is readable and writable by its owner only.
    const bool written = QDir().mkpath(_folder) && file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(QByteArray::fromStdString(values.dump())) >= 0 && file.commit();
    // When commit was not reached, QSaveFile discards the temporary file, leaving the old
    // preferences untouched.
    if (!written)
        throw StorageError(QCoreApplication::translate("PreferencesStore", "无法保存本地设置"));
}

} // namespace parlo
