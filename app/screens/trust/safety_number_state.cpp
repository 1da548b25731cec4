// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/trust/safety_number_state.h"

#include "crypto/base64.h"
#include "crypto/safety_number.h"
#include "state/follow_app_state.h"

namespace parlo {

// The object starts with no app state and peer 0, so digits stay empty until both are set.
SafetyNumberState::SafetyNumberState(QObject *parent) : QObject(parent) {}

void SafetyNumberState::setAppState(AppState *state)
{
    // On app-state notifications the callback runs `_update(false)`, which announces only a real
    // change; when `followAppState` returns true, `_update(true)` announces even an unchanged
    // number.
    if (followAppState(_appState, state, this, [this] { _update(false); }))
        _update(true);
}

void SafetyNumberState::setPeerId(double id)
{
    // The QML double is truncated before the comparison: an id of 42.7 becomes 42, equals a stored
    // 42, and causes no update.
    if (_peerId == qint64(id))
        return;
    _peerId = qint64(id);
    _update(true);
}

QStringList SafetyNumberState::groups() const
{
    return safetyNumberGroups(_digits);
}

void SafetyNumberState::markVerified()
{
    // Without digits (no session, no presented key, or a key that did not decode) nothing is
    // accepted.
    if (_appState && !_digits.isEmpty())
        _appState->keyTrust().accept(_peerId, true);
}

void SafetyNumberState::_update(bool announce)
{
    const SessionData *session = _appState && _appState->session() ? &*_appState->session() : nullptr;
    const std::optional<QString> peerKey =
        session ? _appState->keyTrust().presentedKey(_peerId) : std::nullopt;
    QString digits;
    if (peerKey) {
        // The derivation's inputs are joined with '|': own user id, own public key in Base64, peer
        // id and peer key; a change in any of them reruns `safetyNumber`.
        const QString inputs = QStringLiteral("%1|%2|%3|%4")
                                   .arg(session->userId)
                                   .arg(session->keyPair.publicBase64(), QString::number(_peerId), *peerKey);
        // These are the same inputs as the last successful derivation, so `_digits` is reused
        // without deriving again.
        if (inputs == _derivedFrom) {
            digits = _digits;
        } else {
            // On failure `digits` stays empty and `_derivedFrom` keeps the previous inputs, so the
            // next update tries this key again.
            try {
                digits = safetyNumber({session->userId, session->keyPair.publicKey},
                                      {_peerId, decodeBase64(*peerKey)});
                _derivedFrom = inputs;
            } catch (const std::exception &) {
                // A key that is not a key has no number.
            }
        }
    }
    // Without a presented key, `verified` is false whatever keyTrust holds.
    const bool verified = peerKey && _appState->keyTrust().verified(_peerId);
    if (!announce && digits == _digits && verified == _verified)
        return;
    _digits = digits;
    _verified = verified;
    emit changed();
}

} // namespace parlo
