// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/secret_protector.h"
#include "platform/storage_error.h"
#include "platform/user_key.h"

#include <windows.h>
// dpapi.h needs the types of windows.h.
#include <QCoreApplication>
#include <dpapi.h>

namespace parlo {

namespace {

// DPAPI in user scope: only the signed-in Windows user can open the bytes.
QByteArray crypt(const QByteArray &input, bool protect)
{
    // DATA_BLOB takes a non-const pointer, so the const cast only fits that field; the input bytes
    // are read and never changed.
    DATA_BLOB in{DWORD(input.size()), reinterpret_cast<BYTE *>(const_cast<char *>(input.constData()))};
    DATA_BLOB out{};
    // With no entropy and CRYPTPROTECT_UI_FORBIDDEN, the call fails instead of prompting the user,
    // and any failure becomes a StorageError.
    const BOOL done =
        protect
            ? CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
            : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!done)
        throw StorageError(
            protect ? QCoreApplication::translate("SecretProtector", "无法保护登录信息")
                    : QCoreApplication::translate("SecretProtector", "无法读取本地保存的登录信息"));
    // The result is copied into a QByteArray before the system's buffer is freed.
    QByteArray result(reinterpret_cast<const char *>(out.pbData), qsizetype(out.cbData));
    // The buffer holds the plain secret after unprotecting, so it is zeroed before LocalFree
    // returns it to the system.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}

} // namespace

// DPAPI ties the protection to the Windows user, so the location is ignored and no UserKey is
// made; _key stays null.
SecretProtector::SecretProtector(const StorageLocation &) {}

SecretProtector::~SecretProtector() = default;

QCoro::Task<QByteArray> SecretProtector::_seal(QByteArray plain)
{
    co_return crypt(plain, true);
}

QCoro::Task<QByteArray> SecretProtector::_open(QByteArray sealed)
{
    co_return crypt(sealed, false);
}

} // namespace parlo
