// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/secret_protector.h"

#include "platform/storage_error.h"

#include <QCoreApplication>

namespace parlo {

namespace {

// Neither Base64 nor the server's tokens contain a colon.
const QString protectedTag = QStringLiteral("sealed:");

} // namespace

bool SecretProtector::isProtected(const QString &stored)
{
    // Only the tag is checked, so an untagged value such as a plain token counts as readable and
    // its contents are never decoded here.
    return stored.startsWith(protectedTag);
}

QCoro::Task<QString> SecretProtector::protect(QString secret)
{
    // _seal seals the UTF-8 bytes with DPAPI in the Windows build and with AES-GCM under the
    // UserKey in the key-based build; both are awaited the same way.
    const QByteArray sealed = co_await _seal(secret.toUtf8());
    // Base64 turns the sealed bytes into Latin-1 text, and the tag in front marks the value as
    // protected.
    co_return protectedTag + QString::fromLatin1(sealed.toBase64());
}

QCoro::Task<QString> SecretProtector::unprotect(QString stored)
{
    // An untagged value raises an error rather than being passed back as though it had been
    // unsealed.
    if (!isProtected(stored))
        throw StorageError(QCoreApplication::translate("SecretProtector", "登录信息未受保护"));
    // Removing the tag leaves the Base64 text; because decoding errors abort, damaged text raises
    // below instead of decoding to bytes with characters skipped.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(protectedTag.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw StorageError(QCoreApplication::translate("SecretProtector", "无法读取本地保存的登录信息"));
    // _open raises when the bytes do not unseal, so this point only returns text that opened.
    co_return QString::fromUtf8(co_await _open(*decoded));
}

} // namespace parlo
