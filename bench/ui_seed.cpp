// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_seed.h"

#include "crypto/base64.h"
#include "crypto/primitives.h"
#include "services/auth_service.h"
#include "services/file_sending.h"
#include "services/messaging_service.h"
#include "services/result_fields.h"

#include <QBuffer>
#include <QDir>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QRandomGenerator>
#include <cmath>
#include <stdexcept>

namespace parlo::bench {
namespace {

// The one password for "me" and for every friend; makeSharedKeys derives the friends' master key
// from it a single time.
const QString password = QStringLiteral("bench password");

// One friend's account, made by a raw registration with shared key material.
struct Friend {
    SessionData session;
};

// The registration body every friend sends with its own name and invite.
struct SharedKeys {
    KeyPairData keyPair;
    QString salt;
    QString authHash;
    QString encPriv;
};

// Each crypto step runs to completion with QCoro::waitFor, in order: the key pair, 16 random salt
// bytes, the master key from the password and that salt, then the auth hash and the encrypted
// private key, both taken from the master key, so it must come first.
SharedKeys makeSharedKeys(CryptoService &crypto)
{
    SharedKeys keys;
    keys.keyPair = QCoro::waitFor(crypto.generateKeyPair());
    const QByteArray salt = crypto::randomBytes(16);
    const QByteArray masterKey = QCoro::waitFor(crypto.deriveMasterKey(password, salt));
    keys.salt = encodeBase64(salt);
    keys.authHash = QCoro::waitFor(crypto.computeAuthHash(masterKey));
    keys.encPriv = QCoro::waitFor(crypto.encryptPrivateKey(masterKey, keys.keyPair.privateKey));
    return keys;
}

// Posts straight to /api/auth/register rather than through AuthService, so no per-friend
// derivation runs; the reply gives the token, id and name, while the key pair is copied from
// `keys`.
SessionData registerFriend(ApiClient &api, const SharedKeys &keys, const QString &name, const QString &invite)
{
    // ordered_json keeps the fields in the order written here.
    nlohmann::ordered_json body{
        {"username", name.toStdString()},          {"salt", keys.salt.toStdString()},
        {"authHash", keys.authHash.toStdString()}, {"idPub", keys.keyPair.publicBase64().toStdString()},
        {"encPriv", keys.encPriv.toStdString()},   {"inviteCode", invite.toStdString()}};
    const nlohmann::json result = QCoro::waitFor(api.post(QStringLiteral("/api/auth/register"), body));
    SessionData session;
    session.token = requireString(result, "token");
    session.userId = requireInteger(result, "userId");
    session.username = requireString(result, "username");
    session.keyPair = keys.keyPair;
    return session;
}

QString friendName(int index)
{
    // Zero-padded to three digits: index 7 gives friend-007 and 42 gives friend-042; from 1000 on
    // the name just has four digits.
    return QStringLiteral("friend-%1").arg(index, 3, 10, QLatin1Char('0'));
}

// `count` texts between `me` and a friend, every third one from the friend.
void converse(const MessagingService &me, const SessionData &mine, const MessagingService &peer,
              const SessionData &theirs, int count)
{
    // With count 10, indices 2, 5 and 8 come from the friend, so 3 of the 10; the other seven are
    // sent by me.
    for (int i = 0; i < count; ++i) {
        const bool fromPeer = i % 3 == 2;
        const QString text = QStringLiteral("Message %1 — 第 %1 条消息，关于周末的安排和文件。").arg(i + 1);
        if (fromPeer)
            QCoro::waitFor(
                peer.sendText(mine.userId, text, mine.keyPair.publicBase64(), std::nullopt, std::nullopt));
        else
            QCoro::waitFor(
                me.sendText(theirs.userId, text, theirs.keyPair.publicBase64(), std::nullopt, std::nullopt));
    }
}

// A photo-like JPEG of about `size` bytes: fine detail that does not compress away.
QByteArray pictureOfSize(qint64 size)
{
    // A fixed seed, so each call draws the same noise.
    QRandomGenerator random(7);
    int width = 1200;
    QByteArray bytes;
    // Up to eight tries: each encodes a 4:3 image at quality 90, and on a miss rescales the width;
    // the last try's bytes are returned even when still outside the window.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QImage image(width, width * 3 / 4, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x * 255 / width, int(random.bounded(256)), y * 255 / image.height());
        }
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        // Accepts sizes strictly between 90% and 110% of the target: for 40 KiB, between 36864 and
        // 45056 bytes.
        if (bytes.size() > size * 9 / 10 && bytes.size() < size * 11 / 10)
            break;
        // Treats the encoded size as growing with area, so the width scales by the square root of
        // target over actual: a 1200-wide image of 160 KB aimed at 40 KB becomes 1200 × √0.25 =
        // 600 wide.
        width = int(width * std::sqrt(double(size) / double(bytes.size())));
    }
    return bytes;
}

// `count` messages, every third one from the friend: texts of a few words, a sentence or a
// few paragraphs, every 20th message a small picture and every 20th (ten later) a file.
void converseMixed(const MessagingService &me, const SessionData &mine, const FileSender &peer,
                   const MessagingService &peerTexts, const SessionData &theirs, int count)
{
    // Built once before the loop, so every picture message carries the same bytes and every file
    // the same 16 KiB of one letter.
    const QByteArray picture = pictureOfSize(40 * 1024);
    const QByteArray document(16 * 1024, 'd');
    const QString sentence =
        QStringLiteral("周末的安排改了：我们周六上午十点在老地方见面，记得带上那份文件。 ");
    for (int i = 0; i < count; ++i) {
        const bool fromPeer = i % 3 == 2;
        const FileRecipient toMe{mine.userId, mine.keyPair.publicBase64(), std::nullopt};
        // Within each 20 messages, index 5 is a picture and 15 a file, both sent by the friend to
        // me whatever i % 3 says; for count 40 that is pictures at 5 and 25, files at 15 and 35,
        // and no text at those indices.
        if (i % 20 == 5) {
            QCoro::waitFor(peer.send(picture, QStringLiteral("photo-%1.jpg").arg(i), toMe));
            continue;
        }
        if (i % 20 == 15) {
            QCoro::waitFor(peer.send(document, QStringLiteral("notes-%1.pdf").arg(i), toMe));
            continue;
        }
        // Length cycles on i % 4: i = 8 is a short reply, 9 one sentence, 10 three sentences, 11
        // nine.
        const QString text = i % 4 == 0   ? QStringLiteral("好的 %1").arg(i)
                             : i % 4 == 1 ? sentence
                             : i % 4 == 2 ? sentence.repeated(3)
                                          : sentence.repeated(9);
        if (fromPeer)
            QCoro::waitFor(peerTexts.sendText(mine.userId, text, mine.keyPair.publicBase64(), std::nullopt,
                                              std::nullopt));
        else
            QCoro::waitFor(
                me.sendText(theirs.userId, text, theirs.keyPair.publicBase64(), std::nullopt, std::nullopt));
    }
}

} // namespace

QStringList UiSeed::invites() const
{
    QStringList codes;
    // The loop uses <=, giving friends + 1 codes: codes[0] for me and codes[i + 1] for friend i,
    // so 200 friends use bench-0 to bench-200.
    for (int i = 0; i <= friends; ++i)
        codes << QStringLiteral("bench-%1").arg(i);
    return codes;
}

void UiSeed::fill(test::ServerProcess &server)
{
    // Throws before any account exists; url is set only after a successful start.
    if (!server.start())
        throw std::runtime_error("parlo-server did not start");
    url = server.baseUrl();
    const QStringList codes = invites();

    CryptoService crypto;
    ApiClient myApi(url);
    // Me registers through AuthService with the real derivation, and its SessionStore on `profile`
    // is where the session is kept.
    AuthService auth(myApi, crypto, SessionStore(StorageLocation{profile, false}));
    const SessionData me = QCoro::waitFor(auth.registerAccount(QStringLiteral("me"), password, codes[0]));
    myApi.setToken(me.token);
    const MessagingService mine(myApi, crypto, me);

    // One derivation serves every friend: each registration below reuses these keys with its own
    // name and invite.
    const SharedKeys keys = makeSharedKeys(crypto);
    // The friends only send; their downloads' cache is never written.
    const QString friendCache = QDir(profile).filePath(QStringLiteral("friends-cache"));
    // One ApiClient serves each friend in turn: its token is set after the friend registers, used
    // for the friend's sends, then cleared.
    ApiClient peerApi(url);
    for (int i = 0; i < friends; ++i) {
        const SessionData peer = registerFriend(peerApi, keys, friendName(i), codes[i + 1]);
        QCoro::waitFor(mine.addFriend(peer.username));
        peerApi.setToken(peer.token);
        const MessagingService theirs(peerApi, crypto, peer);
        // Friend 0 gets busyMessages, friend 1 shortMessages and every other friend one text; with
        // the defaults that is 1000, 100, then 198 single messages.
        const int messages = i == 0 ? busyMessages : i == 1 ? shortMessages : 1;
        converse(mine, me, theirs, peer, messages);
        // Friend 3's mixed conversation follows its one plain text; with fewer than four friends
        // longPeerId and longPeerKey stay empty.
        if (i == 3 && longMessages > 0) {
            const FileService files(peerApi, crypto, peer, friendCache);
            const FileSender sender(theirs, files, nullptr, peer, std::nullopt);
            converseMixed(mine, me, sender, theirs, peer, longMessages);
            longPeerId = peer.userId;
            longPeerKey = peer.keyPair.publicBase64();
        }
        // Needs at least three friends; otherwise picturePeerId stays 0.
        if (i == 2 && pictures > 0) {
            const FileService files(peerApi, crypto, peer, friendCache);
            const FileSender sender(theirs, files, nullptr, peer, std::nullopt);
            // Encoded once and sent `pictures` times under the names photo-1.jpg, photo-2.jpg and
            // so on.
            const QByteArray picture = pictureOfSize(pictureBytes);
            for (int p = 0; p < pictures; ++p)
                QCoro::waitFor(
                    sender.send(picture, QStringLiteral("photo-%1.jpg").arg(p + 1),
                                FileRecipient{me.userId, me.keyPair.publicBase64(), std::nullopt}));
            picturePeerId = peer.userId;
            picturePeerKey = peer.keyPair.publicBase64();
        }
        // Cleared so the next friend's registration goes out without this friend's token.
        peerApi.setToken(std::nullopt);
        if (i == 0)
            busyPeerName = peer.username;
        if (i == 1) {
            shortPeerId = peer.userId;
            shortPeerKey = peer.keyPair.publicBase64();
        }
    }
}

} // namespace parlo::bench
