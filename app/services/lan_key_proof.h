// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/key_pair_data.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// The optional exchange by which a LAN sender makes sure that the peer it is about to
// send to holds the private key of the public key the server confirmed for that user.
// Before its header the sender writes one challenge line; a receiver that knows the
// exchange answers with one proof line and then reads the header as usual:
//   {"type":"parlo_key_challenge","senderId":S,"senderPub":"<Base64>","nonce":"<Base64 of 32 bytes>"}
//   {"type":"parlo_key_proof","proof":"<Base64 of 32 bytes>"}
// proof = HMAC-SHA256(K, "parlo-lan-key-proof-v1" | nonce | S | R | IPv4 | port), where K is
// the pair's message key, HKDF-SHA256(X25519(own private key, other public key), "msg"),
// S and R the sender's and receiver's user ids (8 bytes each, big-endian), and IPv4 (4
// bytes) and port (2 bytes, big-endian) the receiver's end of the connection. Binding the
// receiver's address keeps a peer from passing on a proof that it got from elsewhere.
class LanKeyProof {
public:
    LanKeyProof(qint64 ownUserId, KeyPairData ownKeys);

    // The sender's side: the challenge line to write, and the proof that must come back.
    struct Challenge {
        QByteArray line; // with its line feed
        QByteArray expectedProof;
    };
    // Raises when the peer has no IPv4 address or its key cannot be agreed with.
    Challenge challenge(qint64 peerId, const QString &peerPublicKey, const QHostAddress &peerAddress,
                        quint16 peerPort) const;
    // Whether `line` (without its line feed) carries the expected proof.
    static bool accepts(QByteArrayView line, const QByteArray &expectedProof);

    // The receiver's side: whether a first line is a challenge rather than a header.
    static bool isChallenge(const nlohmann::json &line);
    // The proof line (with its line feed) for a challenge that came in on a connection
    // whose local end is `localAddress`:`localPort`; nothing for a malformed challenge.
    std::optional<QByteArray> answer(const nlohmann::json &challenge, const QHostAddress &localAddress,
                                     quint16 localPort) const;

private:
    QByteArray _proof(qint64 senderId, qint64 receiverId, const QByteArray &otherPublicKey,
                      const QByteArray &nonce, quint32 receiverAddress, quint16 receiverPort) const;

    qint64 _ownUserId;
    KeyPairData _ownKeys;
};

} // namespace parlo
