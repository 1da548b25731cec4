// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/aes_gcm.h"
#include "platform/secret_protector.h"
#include "platform/storage_error.h"
#include "platform/user_key.h"

#include <QCoreApplication>

namespace parlo {

// Only the UserKey holder is made here; the key itself is read, fetched or generated on the first
// get().
SecretProtector::SecretProtector(const StorageLocation &location) : _key(std::make_unique<UserKey>(location))
{
}

SecretProtector::~SecretProtector() = default;

QCoro::Task<QByteArray> SecretProtector::_seal(QByteArray plain)
{
    // The key is awaited on every call, but only the first one reaches the keychain or the file,
    // because UserKey keeps the key it found.
    co_return gcmSeal(co_await _key->get(), plain);
}

QCoro::Task<QByteArray> SecretProtector::_open(QByteArray sealed)
{
    auto plain = gcmOpen(co_await _key->get(), sealed);
    // An empty result means the bytes did not open under this key; this raises the same message as
    // text that is not valid Base64.
    if (!plain)
        throw StorageError(QCoreApplication::translate("SecretProtector", "无法读取本地保存的登录信息"));
    co_return *plain;
}

} // namespace parlo
