// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/lan_key_proof.h"

#include "crypto/base64.h"
#include "crypto/primitives.h"
#include "utils/json_text.h"

#include <stdexcept>

namespace parlo {

namespace {

// Builds and checks the lines of the LAN key exchange. challenge draws a random nonce and computes
// the proof expected back from the peer's public key, id, address and port. accepts compares a
// returned proof line with that proof in constant time. answer computes the same value on the
// receiving side. Both sides go through _proof with the sender's id first and the receiver's id
// second, and X25519 gives each holder of the pair the same shared secret, so the two results
// agree only when the peer holds the matching private key. Malformed input makes the receiver's
// helpers return nothing instead of raising.
constexpr qsizetype nonceBytes = 32;
constexpr char challengeType[] = "parlo_key_challenge";
constexpr char proofType[] = "parlo_key_proof";

// Writes the lowest `size` bytes of value, most significant first. For example, port 8080 (0x1F90)
// with size 2 appends 0x1F then 0x90.
void appendBigEndian(QByteArray &bytes, quint64 value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

// Returns nothing if the member is missing, is not a string, fails to decode, or decodes to any
// length other than `size`. Decoding errors are swallowed.
std::optional<QByteArray> base64Member(const nlohmann::json &object, const char *key, qsizetype size)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    try {
        QByteArray bytes = decodeBase64(QString::fromStdString(found->get<std::string>()));
        if (bytes.size() == size)
            return bytes;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// The proof binds an IPv4 end: the only kind the LAN service listens on.
std::optional<quint32> ipv4Of(const QHostAddress &address)
{
    bool ok = false;
    // ok stays false when the address has no IPv4 form.
    const quint32 value = address.toIPv4Address(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QByteArray line(const nlohmann::ordered_json &object)
{
    // dump with no indent yields a single line, and newlines inside strings come out escaped, so
    // the added line feed is the only one.
    return QByteArray::fromStdString(object.dump()) + '\n';
}

} // namespace

LanKeyProof::LanKeyProof(qint64 ownUserId, KeyPairData ownKeys)
    : _ownUserId(ownUserId), _ownKeys(std::move(ownKeys))
{
}

LanKeyProof::Challenge LanKeyProof::challenge(qint64 peerId, const QString &peerPublicKey,
                                              const QHostAddress &peerAddress, quint16 peerPort) const
{
    // The address is checked before a nonce is drawn, so an unusable peer costs no randomness.
    const std::optional<quint32> address = ipv4Of(peerAddress);
    if (!address)
        throw std::invalid_argument("LAN peer without an IPv4 address");
    const QByteArray nonce = crypto::randomBytes(nonceBytes);
    nlohmann::ordered_json challenge;
    challenge["type"] = challengeType;
    challenge["senderId"] = _ownUserId;
    challenge["senderPub"] = _ownKeys.publicBase64().toStdString();
    challenge["nonce"] = encodeBase64(nonce).toStdString();
    // The expected proof names this user as sender and the peer as receiver, bound to the peer's
    // address and port. That is the receiver's end, as the peer will see it locally.
    return {line(challenge),
            _proof(_ownUserId, peerId, decodeBase64(peerPublicKey), nonce, *address, peerPort)};
}

bool LanKeyProof::accepts(QByteArrayView line, const QByteArray &expectedProof)
{
    const nlohmann::json answer = parseJson(std::string_view(line.data(), size_t(line.size())));
    // Text that is not an object, or that has any other type, is refused outright.
    if (!answer.is_object() || answer.value("type", nlohmann::json()) != proofType)
        return false;
    // The decoded proof must have exactly the expected length before any comparison is made.
    const std::optional<QByteArray> proof = base64Member(answer, "proof", expectedProof.size());
    return proof && crypto::equalInConstantTime(*proof, expectedProof);
}

bool LanKeyProof::isChallenge(const nlohmann::json &line)
{
    return line.is_object() && line.value("type", nlohmann::json()) == challengeType;
}

std::optional<QByteArray> LanKeyProof::answer(const nlohmann::json &challenge,
                                              const QHostAddress &localAddress, quint16 localPort) const
{
    const auto senderId = challenge.find("senderId");
    const std::optional<QByteArray> senderPub = base64Member(challenge, "senderPub", crypto::keySize);
    const std::optional<QByteArray> nonce = base64Member(challenge, "nonce", nonceBytes);
    const std::optional<quint32> address = ipv4Of(localAddress);
    // Every field is required: an integer senderId, a key-sized senderPub, a nonce of nonceBytes,
    // and an IPv4 local end.
    if (senderId == challenge.end() || !senderId->is_number_integer() || !senderPub || !nonce || !address)
        return std::nullopt;
    try {
        nlohmann::ordered_json proof;
        proof["type"] = proofType;
        // The receiver uses the challenge's senderId and its own id, bound to its own local end.
        // It matches the sender's value only if that end is the address and port the sender
        // connected to.
        proof["proof"] =
            encodeBase64(_proof(senderId->get<qint64>(), _ownUserId, *senderPub, *nonce, *address, localPort))
                .toStdString();
        return line(proof);
    } catch (const std::exception &) {
        return std::nullopt; // a key no agreement works with
    }
}

QByteArray LanKeyProof::_proof(qint64 senderId, qint64 receiverId, const QByteArray &otherPublicKey,
                               const QByteArray &nonce, quint32 receiverAddress, quint16 receiverPort) const
{
    // The guards wipe the shared secret and the derived key when _proof returns or throws.
    QByteArray secret = crypto::x25519(_ownKeys.privateKey, otherPublicKey, _ownKeys.publicKey);
    const crypto::WipeGuard wipeSecret(secret);
    QByteArray key = crypto::hkdfSha256(secret, QByteArrayLiteral("msg"));
    const crypto::WipeGuard wipeKey(key);
    // The nonce follows the fixed label, then the ids, the address and the port, in the order the
    // other side uses.
    QByteArray data = QByteArrayLiteral("parlo-lan-key-proof-v1") + nonce;
    appendBigEndian(data, quint64(senderId), 8);
    appendBigEndian(data, quint64(receiverId), 8);
    appendBigEndian(data, receiverAddress, 4);
    appendBigEndian(data, receiverPort, 2);
    return crypto::hmacSha256(key, data);
}

} // namespace parlo
