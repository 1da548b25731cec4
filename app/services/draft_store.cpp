// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/draft_store.h"

#include "platform/secret_protector.h"
#include "platform/storage_error.h"
#include "services/account_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <nlohmann/json.hpp>

namespace parlo {

// `_path` is built from `_location`, which works because `_location` is declared first and is
// therefore initialised first; the file is `<account folder>/drafts`.
DraftStore::DraftStore(StorageLocation location, qint64 userId)
    : _location(std::move(location)),
      _path(QDir(accountFolder(_location, userId)).filePath(QStringLiteral("drafts")))
{
}

QCoro::Task<QHash<QString, QString>> DraftStore::load() const
{
    QHash<QString, QString> drafts;
    QFile file(_path);
    // A missing or unreadable file yields no drafts.
    if (!file.open(QIODevice::ReadOnly))
        co_return drafts;
    // The sealed text is stored as Latin-1 bytes, matching the `toLatin1` in `write`.
    const QString sealed = QString::fromLatin1(file.readAll());
    if (!SecretProtector::isProtected(sealed))
        co_return drafts;
    QString plain;
    try {
        SecretProtector protector(_location);
        // Any exception while unsealing, for example under another installation's protector,
        // yields no drafts.
        plain = co_await protector.unprotect(sealed);
    } catch (const std::exception &) {
        co_return drafts;
    }
    // Parsing runs without exceptions: bad JSON gives a discarded value, which fails `is_object`.
    const nlohmann::json values = nlohmann::json::parse(plain.toStdString(), nullptr, false);
    if (!values.is_object())
        co_return drafts;
    for (const auto &[key, value] : values.items()) {
        // Non-string values and empty texts are skipped.
        if (value.is_string() && !value.get<std::string>().empty())
            drafts.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    }
    co_return drafts;
}

QCoro::Task<QString> DraftStore::seal(QHash<QString, QString> drafts) const
{
    // An empty map seals to an empty string, which makes `write` remove the file.
    if (drafts.isEmpty())
        co_return QString();
    nlohmann::json values = nlohmann::json::object();
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it)
        values[it.key().toStdString()] = it.value().toStdString();
    SecretProtector protector(_location);
    co_return co_await protector.protect(QString::fromStdString(values.dump()));
}

void DraftStore::write(const QString &sealed) const
{
    if (sealed.isEmpty()) {
        remove();
        return;
    }
    // This creates the account folder if it is missing.
    if (!QDir().mkpath(QFileInfo(_path).path()))
        throw StorageError(QCoreApplication::translate("DraftStore", "无法保存草稿"));
    QSaveFile file(_path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write keeps the previous drafts.
    if (!file.open(QIODevice::WriteOnly) || file.write(sealed.toLatin1()) < 0 || !file.commit())
        throw StorageError(QCoreApplication::translate("DraftStore", "无法保存草稿"));
}

void DraftStore::remove() const
{
    // The result is ignored: a missing file is already the wanted state.
    QFile::remove(_path);
}

} // namespace parlo
