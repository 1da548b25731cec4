// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/messaging_service.h"

#include "crypto/base64.h"
#include "crypto/crypto_errors.h"
#include "models/record_reader.h"

#include <QStringDecoder>

namespace parlo {

namespace {

// Path and query are taken by value, so they live in the coroutine's frame across the wait instead
// of in the caller's; the answer is handed whole to readRecords.
template <typename Record>
QCoro::Task<QList<Record>> fetchList(ApiClient *api, QString path, ApiClient::QueryItems query)
{
    co_return readRecords<Record>(co_await api->get(std::move(path), std::move(query)));
}

// Taken by value like fetchList, so the body stays alive while the post is awaited; the answer is
// read as one Record through Record::fromJson.
template <typename Record>
QCoro::Task<Record> postRecord(ApiClient *api, QString path, nlohmann::ordered_json body)
{
    co_return Record::fromJson(co_await api->post(std::move(path), std::move(body)));
}

// For actions whose answer is not used: the post is awaited and its result dropped, so the task
// ends once the server has answered.
QCoro::Task<> postAction(ApiClient *api, QString path)
{
    co_await api->post(std::move(path));
}

// Keys in this order; the device keys only when given.
nlohmann::ordered_json messageBody(qint64 receiverId, const QString &type,
                                   const std::optional<QString> &metadata, bool burnAfter,
                                   const MessagingService::DeviceId &senderDeviceId,
                                   const MessagingService::DeviceId &targetDeviceId)
{
    // Built as ordered_json so the keys go out in the order they are set here.
    nlohmann::ordered_json body;
    body["receiverId"] = receiverId;
    body["type"] = type.toStdString();
    body["content"] = ""; // filled in by the sender, after encryption for texts
    // Absent metadata leaves the key out rather than sending null; texts never pass one, file
    // messages always do.
    if (metadata)
        body["metadata"] = metadata->toStdString();
    body["burnAfter"] = burnAfter;
    // Each device key is left out only when its optional is empty; an optional holding a string is
    // sent as it is.
    if (senderDeviceId)
        body["senderDeviceId"] = senderDeviceId->toStdString();
    if (targetDeviceId)
        body["targetDeviceId"] = targetDeviceId->toStdString();
    return body;
}

QString strictUtf8(const QByteArray &bytes)
{
    // Kept whole, a leading byte-order mark included: the text is shown as it was sent.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Stateless treats the bytes as one whole text, so nothing is held back as the start of a
    // sequence still to come.
    QString text = decoder.decode(bytes);
    // Any invalid sequence fails the whole text instead of showing replacement characters, and
    // surfaces as a CryptoFormatError from decryptText.
    if (decoder.hasError())
        throw CryptoFormatError("decrypted text is not UTF-8");
    return text;
}

} // namespace

// The session's key pair is copied and api and crypto are kept as pointers; the tasks below take
// these by value, so they need api and crypto to outlive them but not this service.
MessagingService::MessagingService(ApiClient &api, CryptoService &crypto, const SessionData &session)
    : _api(&api), _crypto(&crypto), _own(session.keyPair)
{
}

// Not a coroutine itself: it returns fetchList's task, which holds only the api pointer and its
// own arguments, not this object.
QCoro::Task<QList<Friend>> MessagingService::getFriends() const
{
    return fetchList<Friend>(_api, QStringLiteral("/api/friends"), {});
}

QCoro::Task<Friend> MessagingService::addFriend(QString username) const
{
    nlohmann::ordered_json body;
    body["username"] = username.toStdString();
    return postRecord<Friend>(_api, QStringLiteral("/api/friends"), std::move(body));
}

QCoro::Task<QList<Conversation>> MessagingService::getConversations(DeviceId myDeviceId) const
{
    ApiClient::QueryItems query;
    // Without a device id the query has no myDeviceId at all.
    if (myDeviceId)
        query.emplaceBack(QStringLiteral("myDeviceId"), *myDeviceId);
    return fetchList<Conversation>(_api, QStringLiteral("/api/conversations"), std::move(query));
}

QCoro::Task<QList<Message>> MessagingService::getHistory(qint64 peerId, DeviceId deviceId,
                                                         DeviceId myDeviceId, int limit,
                                                         std::optional<qint64> beforeId) const
{
    // peerId and limit are always sent; each optional item is appended only when given.
    ApiClient::QueryItems query{{QStringLiteral("peerId"), peerId}, {QStringLiteral("limit"), limit}};
    if (deviceId)
        query.emplaceBack(QStringLiteral("deviceId"), *deviceId);
    if (myDeviceId)
        query.emplaceBack(QStringLiteral("myDeviceId"), *myDeviceId);
    if (beforeId)
        query.emplaceBack(QStringLiteral("beforeId"), *beforeId);
    return fetchList<Message>(_api, QStringLiteral("/api/messages"), std::move(query));
}

QCoro::Task<Message> MessagingService::sendText(qint64 receiverId, QString text, QString receiverPublicKey,
                                                DeviceId senderDeviceId, DeviceId targetDeviceId,
                                                bool burnAfter) const
{
    // The body is built here with empty content; text and key are moved into the static _sendText,
    // so the running task never refers back to this service.
    return _sendText(_api, _crypto, _own,
                     messageBody(receiverId, QStringLiteral("text"), std::nullopt, burnAfter, senderDeviceId,
                                 targetDeviceId),
                     std::move(text), std::move(receiverPublicKey));
}

QCoro::Task<Message> MessagingService::_sendText(ApiClient *api, CryptoService *crypto, KeyPairData own,
                                                 nlohmann::ordered_json body, QString text,
                                                 QString receiverPublicKey)
{
    // Encrypted before anything is posted: a failure sends nothing.
    const QString sealed =
        co_await _encryptText(crypto, std::move(own), std::move(text), std::move(receiverPublicKey));
    // Overwrites the empty content set by messageBody; being ordered_json, the key keeps its place
    // in the body.
    body["content"] = sealed.toStdString();
    co_return co_await postRecord<Message>(api, QStringLiteral("/api/messages"), std::move(body));
}

QCoro::Task<Message> MessagingService::sendFileMessage(QString content, QString metadata, qint64 receiverId,
                                                       DeviceId senderDeviceId, DeviceId targetDeviceId,
                                                       QString type) const
{
    nlohmann::ordered_json body =
        messageBody(receiverId, type, metadata, false, senderDeviceId, targetDeviceId);
    // The content goes out as the caller gives it, with no encryption here, and burnAfter is
    // always false for files.
    body["content"] = content.toStdString();
    return postRecord<Message>(_api, QStringLiteral("/api/messages"), std::move(body));
}

QCoro::Task<QString> MessagingService::decryptText(Message message, QString peerPublicKey) const
{
    // Only the message's content is used, moved out of the copy taken by value.
    return _openText(_crypto, _own, std::move(message.content), std::move(peerPublicKey));
}

QCoro::Task<> MessagingService::recall(qint64 messageId) const
{
    // %1 is the decimal id: 42 gives /api/messages/42/recall.
    return postAction(_api, QStringLiteral("/api/messages/%1/recall").arg(messageId));
}

QCoro::Task<> MessagingService::burn(qint64 messageId) const
{
    return postAction(_api, QStringLiteral("/api/messages/%1/burn").arg(messageId));
}

QCoro::Task<QString> MessagingService::_encryptText(CryptoService *crypto, KeyPairData own, QString text,
                                                    QString peerPublicKey)
{
    // The key comes from our key pair and the peer's base64 public key, the same way as in
    // _decrypt; the text is sealed as its UTF-8 bytes and returned as base64.
    const QByteArray key = co_await crypto->messageKey(std::move(own), decodeBase64(peerPublicKey));
    co_return co_await crypto->aesEncryptToBase64(text.toUtf8(), key);
}

QCoro::Task<QByteArray> MessagingService::_decrypt(CryptoService *crypto, KeyPairData own, QString cipherText,
                                                   QString peerPublicKey)
{
    // Yields raw bytes; whether they form text is left to _openText.
    const QByteArray key = co_await crypto->messageKey(std::move(own), decodeBase64(peerPublicKey));
    co_return co_await crypto->aesDecryptFromBase64(std::move(cipherText), key);
}

QCoro::Task<QString> MessagingService::_openText(CryptoService *crypto, KeyPairData own, QString cipherText,
                                                 QString peerPublicKey)
{
    // Decryption first, then the UTF-8 check, so a text that opens but is malformed still raises.
    co_return strictUtf8(
        co_await _decrypt(crypto, std::move(own), std::move(cipherText), std::move(peerPublicKey)));
}

} // namespace parlo
