// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/file_metadata.h"

#include "utils/json_text.h"

#include <nlohmann/json.hpp>

namespace parlo {

namespace {

// A missing key, or one holding anything other than an integer (a float, a string, null), yields
// nullopt rather than an error. Unlike RecordReader, this reader never throws for a wrong type.
std::optional<qint64> integerMember(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<qint64>();
}

// The same leniency applies to text: a value that is not a string reads as absent.
std::optional<QString> textMember(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

FileMetadata FileMetadata::read(const std::optional<QString> &text)
{
    // With no metadata text, every field is absent and viaLan is false.
    if (!text)
        return {};
    const nlohmann::json object = parseJson(text->toStdString());
    // A parsed value that is an array, string or number rather than an object also yields the
    // empty metadata.
    if (!object.is_object())
        return {};
    // viaLan counts only when it is the JSON boolean true. A string "true" or the number 1
    // compares unequal and leaves it false.
    const auto viaLan = object.find("viaLan");
    return {integerMember(object, "fileId"), textMember(object, "encryptedFileKey"),
            textMember(object, "originalName"), integerMember(object, "size"),
            viaLan != object.end() && *viaLan == true};
}

QString storedFileMetadata(qint64 fileId, const QString &encryptedFileKey, const QString &originalName,
                           qint64 size)
{
    // ordered_json keeps insertion order, and dump() without an indent writes compact text, so the
    // output reads {"fileId":7,"encryptedFileKey":"k","originalName":"a.txt","size":12}.
    nlohmann::ordered_json metadata;
    metadata["fileId"] = fileId;
    metadata["encryptedFileKey"] = encryptedFileKey.toStdString();
    metadata["originalName"] = originalName.toStdString();
    metadata["size"] = size;
    return QString::fromStdString(metadata.dump());
}

QString lanFileMetadata(const QString &originalName, qint64 size)
{
    // Carries no fileId or encryptedFileKey, so read() on this text gives those as nullopt and
    // viaLan as true.
    nlohmann::ordered_json metadata;
    metadata["viaLan"] = true;
    metadata["originalName"] = originalName.toStdString();
    metadata["size"] = size;
    return QString::fromStdString(metadata.dump());
}

} // namespace parlo
