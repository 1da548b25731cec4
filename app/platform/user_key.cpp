// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user_key.h"

#include "platform/keychain.h"
#include "platform/storage_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <openssl/rand.h>

namespace parlo {

namespace {

constexpr qsizetype keySize = 32;
const QString keyFile = QStringLiteral("secret.key");
// Says that the key may live in the keychain, so that a silent keychain is
// never taken for an empty one.
const QString keychainMark = QStringLiteral("secret.key.in-keychain");

} // namespace

UserKey::UserKey(StorageLocation location) : _location(std::move(location)) {}

QString UserKey::_path(const QString &name) const
{
    return QDir(_location.folder).filePath(name);
}

QCoro::Task<QByteArray> UserKey::get()
{
    if (!_key.isEmpty())
        co_return _key;
    std::shared_ptr<Keychain> keychain;
    if (_location.systemKeychain)
        keychain = _location.keychain ? _location.keychain : Keychain::system();
    Keychain::Read read;
    if (keychain)
        read = co_await keychain->read();
    if (read.answer == Keychain::Answer::Holds) {
        if (read.key.size() != keySize)
            throw StorageError(QCoreApplication::translate("UserKey", "本地密钥已损坏"));
        _markKeychain(); // for keys kept there before the mark existed
        _key = read.key;
        co_return _key;
    }
    // Neither a new key nor the file's may stand in for one the keychain may hold:
    // the secrets sealed under it would not open and be cleared.
    if (keychain && read.answer == Keychain::Answer::Unreachable && QFile::exists(_path(keychainMark)))
        throw KeychainUnavailable();
    if (const auto stored = _readFile()) {
        _key = *stored;
        co_return _key;
    }

    QByteArray key(keySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), int(keySize)) != 1)
        throw StorageError(QCoreApplication::translate("UserKey", "无法生成随机数"));
    bool inKeychain = false;
    if (read.answer == Keychain::Answer::Empty && _markKeychain())
        inKeychain = co_await keychain->write(key);
    if (!inKeychain)
        _writeFile(key);
    _key = key;
    co_return _key;
}

std::optional<QByteArray> UserKey::_readFile() const
{
    QFile file(_path(keyFile));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = file.read(keySize + 1);
    if (key.size() != keySize)
        return std::nullopt;
    return key;
}

void UserKey::_writeFile(const QByteArray &key) const
{
    const QString path = _path(keyFile);
    // An empty folder in the key's place is what is left of a key; anything in it is not ours.
    if (QFileInfo(path).isDir())
        QDir().rmdir(path);
    QSaveFile file(path);
    const bool written = QDir().mkpath(_location.folder) && file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(key) == key.size() && file.commit();
    if (!written)
        throw StorageError(QCoreApplication::translate("UserKey", "无法保存本地密钥“%1”")
                               .arg(QDir::toNativeSeparators(path)));
}

bool UserKey::_markKeychain() const
{
    QFile mark(_path(keychainMark));
    return mark.exists() || (QDir().mkpath(_location.folder) && mark.open(QIODevice::WriteOnly));
}

} // namespace parlo
