// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/unread_store.h"

#include "services/account_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace parlo {

UnreadStore::UnreadStore(const StorageLocation &location, qint64 userId)
    : _path(QDir(accountFolder(location, userId)).filePath(QStringLiteral("unread.json")))
{
}

bool UnreadStore::exists() const
{
    return QFileInfo::exists(_path);
}

QHash<qint64, QDateTime> UnreadStore::load() const
{
    QHash<qint64, QDateTime> seen;
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        return seen;
    const nlohmann::json values = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!values.is_object())
        return seen;
    for (const auto &[key, value] : values.items()) {
        bool numeric = false;
        const qint64 peerId = QString::fromStdString(key).toLongLong(&numeric);
        if (!numeric || !value.is_string())
            continue;
        const QDateTime at =
            QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
        if (at.isValid())
            seen.insert(peerId, at);
    }
    return seen;
}

void UnreadStore::save(const QHash<qint64, QDateTime> &seen) const
{
    QList<qint64> peers = seen.keys();
    std::sort(peers.begin(), peers.end());
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (qint64 peerId : peers)
        values[std::to_string(peerId)] = seen.value(peerId).toUTC().toString(Qt::ISODateWithMs).toStdString();
    if (!QDir().mkpath(QFileInfo(_path).path()))
        return;
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::fromStdString(values.dump()));
    file.commit();
}

} // namespace parlo
