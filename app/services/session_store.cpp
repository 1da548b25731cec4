// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/session_store.h"

#include "platform/preferences_store.h"
#include "platform/secret_protector.h"
#include "platform/storage_error.h"

#include <QCoreApplication>

namespace parlo {

namespace {

const QString tokenKey = QStringLiteral("token");
const QString userIdKey = QStringLiteral("userId");
const QString usernameKey = QStringLiteral("username");
const QString privateKey = QStringLiteral("priv");
const QString publicKey = QStringLiteral("pub");

constexpr qsizetype keySize = 32;

// A key of any other size cannot be the account's: the stored session is damaged.
KeyPairData decodeKeyPair(const QString &privateText, const QString &publicText)
{
    KeyPairData keyPair = KeyPairData::fromBase64(privateText, publicText);
    if (keyPair.privateKey.size() != keySize || keyPair.publicKey.size() != keySize)
        throw StorageError(QCoreApplication::translate("SessionStore", "本地保存的密钥已损坏"));
    return keyPair;
}

// Values stored before they were protected are read as they are.
QCoro::Task<QString> reveal(SecretProtector &protector, QString stored)
{
    if (!SecretProtector::isProtected(stored))
        co_return stored;
    co_return co_await protector.unprotect(stored);
}

} // namespace

SessionStore::SessionStore(StorageLocation location) : _location(std::move(location)) {}

QCoro::Task<std::optional<SessionData>> SessionStore::load()
{
    try {
        co_return co_await _read();
    } catch (const KeychainUnavailable &) {
        // Intact, only out of reach for now: signed out for this run, kept for the next.
        co_return std::nullopt;
    } catch (...) {
        // Damaged: cleared below (a handler cannot wait).
    }
    try {
        co_await clear();
    } catch (...) {
        // Nothing more can be done about a store that cannot be written.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<SessionData>> SessionStore::_read()
{
    const PreferencesStore preferences(_location.folder);
    const auto token = preferences.string(tokenKey);
    if (!token)
        co_return std::nullopt;
    const auto userId = preferences.integer(userIdKey);
    const auto username = preferences.string(usernameKey);
    const auto priv = preferences.string(privateKey);
    const auto pub = preferences.string(publicKey);
    if (!userId || !username || !priv || !pub)
        co_return std::nullopt;

    SecretProtector protector(_location);
    const QString tokenText = co_await reveal(protector, *token);
    const QString privText = co_await reveal(protector, *priv);
    const SessionData session{tokenText, *userId, *username, decodeKeyPair(privText, *pub)};
    if (!SecretProtector::isProtected(*token) || !SecretProtector::isProtected(*priv)) {
        try {
            co_await save(session);
        } catch (const std::exception &) {
            // The session is sound; protecting it is tried again at the next start.
        }
    }
    co_return session;
}

QCoro::Task<> SessionStore::save(SessionData session)
{
    SecretProtector protector(_location);
    const QString token = co_await protector.protect(session.token);
    const QString priv = co_await protector.protect(session.keyPair.privateBase64());
    PreferencesStore preferences(_location.folder);
    preferences.set(tokenKey, token);
    preferences.set(userIdKey, session.userId);
    preferences.set(usernameKey, session.username);
    preferences.set(privateKey, priv);
    preferences.set(publicKey, session.keyPair.publicBase64());
}

QCoro::Task<> SessionStore::clear()
{
    PreferencesStore preferences(_location.folder);
    for (const QString &key : {tokenKey, userIdKey, usernameKey, privateKey, publicKey})
        preferences.remove(key);
    co_return;
}

} // namespace parlo
