// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/crypto_service.h"
#include "models/conversation.h"
#include "models/friend.h"
#include "models/message.h"
#include "network/api_client.h"
#include "services/session_store.h"

#include <QList>
#include <optional>

namespace parlo {

// Friends, conversations and messages on the server; encrypts outgoing and opens
// incoming text. Stateless beyond the session's keys: a request in flight does not
// touch the service again, so it may be dropped at sign-out at any time.
class MessagingService {
public:
    using DeviceId = std::optional<QString>;

    MessagingService(ApiClient &api, CryptoService &crypto, const SessionData &session);

    QCoro::Task<QList<Friend>> getFriends() const;
    QCoro::Task<Friend> addFriend(QString username) const;
    QCoro::Task<QList<Conversation>> getConversations(DeviceId myDeviceId) const;
    // Newest first; with `beforeId`, only messages older than it.
    QCoro::Task<QList<Message>> getHistory(qint64 peerId, DeviceId deviceId, DeviceId myDeviceId,
                                           int limit = 100,
                                           std::optional<qint64> beforeId = std::nullopt) const;
    QCoro::Task<Message> sendText(qint64 receiverId, QString text, QString receiverPublicKey,
                                  DeviceId senderDeviceId, DeviceId targetDeviceId,
                                  bool burnAfter = false) const;
    QCoro::Task<Message> sendFileMessage(QString content, QString metadata, qint64 receiverId,
                                         DeviceId senderDeviceId, DeviceId targetDeviceId,
                                         QString type) const;
    // Raises when the text does not open under the key or is not well-formed UTF-8.
    QCoro::Task<QString> decryptText(Message message, QString peerPublicKey) const;
    QCoro::Task<> recall(qint64 messageId) const;
    QCoro::Task<> burn(qint64 messageId) const;

private:
    static QCoro::Task<QString> _encryptText(CryptoService *crypto, KeyPairData own, QString text,
                                             QString peerPublicKey);
    static QCoro::Task<QByteArray> _decrypt(CryptoService *crypto, KeyPairData own, QString cipherText,
                                            QString peerPublicKey);
    static QCoro::Task<QString> _openText(CryptoService *crypto, KeyPairData own, QString cipherText,
                                          QString peerPublicKey);
    static QCoro::Task<Message> _sendText(ApiClient *api, CryptoService *crypto, KeyPairData own,
                                          nlohmann::ordered_json body, QString text,
                                          QString receiverPublicKey);

    ApiClient *_api;
    CryptoService *_crypto;
    KeyPairData _own;
};

} // namespace parlo
