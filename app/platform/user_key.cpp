#include "platform/user_key.h"

#include "platform/storage_error.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <chrono>
#include <openssl/rand.h>
#include <qt6keychain/keychain.h>

namespace parlo {

namespace {

constexpr qsizetype keySize = 32;
// The keychain is a convenience: when it does not answer quickly, the key file is used.
constexpr std::chrono::seconds keychainLimit{2};
const QString keychainService = QStringLiteral("Parlo");
const QString keychainEntry = QStringLiteral("preferences-key");

// Runs a keychain job; nothing when it did not finish in time. The job deletes
// itself when it finishes, also after a time-out.
QCoro::Task<std::optional<QKeychain::Error>> run(QKeychain::Job *job)
{
    job->setKey(keychainEntry);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, keychainLimit);
    if (!finished)
        co_return std::nullopt;
    co_return (*finished)->error();
}

} // namespace

UserKey::UserKey(StorageLocation location) : _location(std::move(location)) {}

QString UserKey::filePath() const
{
    return QDir(_location.folder).filePath(QStringLiteral("secret.key"));
}

QCoro::Task<QByteArray> UserKey::get()
{
    if (!_key.isEmpty())
        co_return _key;
    const Keychain keychain = _location.systemKeychain ? co_await _readKeychain() : Keychain::Unavailable;
    if (keychain == Keychain::Holds)
        co_return _key;
    if (const auto stored = _readFile()) {
        _key = *stored;
        co_return _key;
    }
    QByteArray key(keySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), int(keySize)) != 1)
        throw StorageError(QStringLiteral("无法生成随机数"));
    if (keychain == Keychain::Unavailable || !co_await _writeKeychain(key))
        _writeFile(key);
    _key = key;
    co_return _key;
}

QCoro::Task<UserKey::Keychain> UserKey::_readKeychain()
{
    auto *job = new QKeychain::ReadPasswordJob(keychainService);
    const auto error = co_await run(job);
    if (error == QKeychain::EntryNotFound)
        co_return Keychain::Empty;
    if (error != QKeychain::NoError)
        co_return Keychain::Unavailable;
    const QByteArray key = job->binaryData();
    if (key.size() != keySize)
        throw StorageError(QStringLiteral("本地密钥已损坏"));
    _key = key;
    co_return Keychain::Holds;
}

QCoro::Task<bool> UserKey::_writeKeychain(QByteArray key)
{
    auto *job = new QKeychain::WritePasswordJob(keychainService);
    job->setBinaryData(key);
    co_return co_await run(job) == QKeychain::NoError;
}

std::optional<QByteArray> UserKey::_readFile() const
{
    QFile file(filePath());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(QStringLiteral("无法读取本地密钥"));
    const QByteArray key = file.readAll();
    if (key.size() != keySize)
        throw StorageError(QStringLiteral("本地密钥已损坏"));
    return key;
}

void UserKey::_writeFile(const QByteArray &key) const
{
    QSaveFile file(filePath());
    const bool written = QDir().mkpath(_location.folder) && file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(key) == key.size() && file.commit();
    if (!written)
        throw StorageError(QStringLiteral("无法保存本地密钥"));
}

} // namespace parlo
