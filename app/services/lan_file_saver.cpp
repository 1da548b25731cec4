// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/lan_file_saver.h"

#include "crypto/primitives.h"
#include "models/friend.h"
#include "models/record_reader.h"
#include "services/file_streams.h"
#include "services/saved_file_names.h"
#include "utils/errors.h"
#include "utils/next_signal.h"

#include <QCoreApplication>
#include <stdexcept>

namespace parlo {

namespace {

// Receives one file sent directly over the local network. _save first has requireFriend confirm
// with the server that the sender id matches the public key claimed in the header and that the
// sender is in the friend list. openAndWrite then opens the file key, streams the body into an
// OpeningSink and publishes it under a safe name. save hands the static _save copies of the API
// pointer, the cipher and the folders, so the running save holds no reference to the LanFileSaver.
// A refusal from the sender check propagates unwrapped. Later failures become LanFileNotSaved,
// except LanTransferCut.
class LanFileRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The friend who sent the file.
QCoro::Task<Friend> requireFriend(ApiClient *api, qint64 senderId, QString senderPub)
{
    // Built outside the awaits: g++ 12 rejects a braced list of QStringLiteral inside co_await.
    ApiClient::QueryItems query;
    query.emplaceBack(QStringLiteral("peerId"), senderId);
    const QString verifyPath = QStringLiteral("/api/lan/verify");
    const QString friendsPath = QStringLiteral("/api/friends");
    // The server's record must echo the same id and the same public key the header claimed. Either
    // mismatch refuses the file before any key is opened.
    const nlohmann::json reply = co_await api->get(verifyPath, query);
    const RecordReader confirmed(reply);
    if (confirmed.requiredInteger("peerId") != senderId || confirmed.requiredText("idPub") != senderPub)
        throw LanFileRefused("sender key not confirmed");
    // The whole friend list is fetched and searched by id. A sender missing from it is refused
    // even though its key was confirmed.
    const QList<Friend> friends = readRecords<Friend>(co_await api->get(friendsPath));
    const auto sender =
        std::find_if(friends.cbegin(), friends.cend(), [&](const Friend &f) { return f.id == senderId; });
    if (sender == friends.cend())
        throw LanFileRefused("sender is not a friend");
    co_return *sender;
}

// Opened as it arrives: the file gets its name once the whole body has verified.
QCoro::Task<QString> openAndWrite(FileCipher cipher, QStringList folders, nlohmann::json header,
                                  std::shared_ptr<LanBody> body, QString senderPub)
{
    const RecordReader fields(header);
    const QString encryptedFileKey = fields.requiredText("encryptedFileKey");
    // The name is checked before the file key is opened, so an unusable name ends the save without
    // any decryption.
    const std::optional<QString> name = safeFileName(fields.requiredText("fileName"));
    if (!name)
        throw ApiException(QCoreApplication::translate("LanFileSaver", "文件名无效"));
    // The encrypted file key is opened against the sender's confirmed public key.
    QByteArray fileKey = co_await cipher.openFileKey(encryptedFileKey, std::move(senderPub));
    const auto file = std::make_unique<OpeningSink>(fileKey, std::move(folders));
    // The raw key is wiped as soon as the sink has been built from it.
    crypto::wipe(fileKey);
    // An empty piece ends the body. Whenever the sink reports full, reading pauses until it
    // signals drained, so the body is never read faster than it is written.
    for (QByteArray piece = co_await body->next(); !piece.isEmpty(); piece = co_await body->next()) {
        file->write(std::move(piece));
        if (file->full())
            co_await NextSignal<DownloadSink>(file.get(), &DownloadSink::drained);
    }
    // Only here does the file get its name, after every piece has gone in. The published path is
    // the result.
    co_return co_await file->publish(*name);
}

} // namespace

// The arguments fill the message in order: sender display name, file name, then reason.
LanFileNotSaved::LanFileNotSaved(const QString &sender, const QString &fileName, const QString &reason)
    : ApiException(QCoreApplication::translate("LanFileSaver", "未能保存 %1 通过局域网发来的文件“%2”：%3")
                       .arg(sender, fileName, reason))
{
}

LanFileSaver::LanFileSaver(ApiClient &api, CryptoService &crypto, const SessionData &session,
                           QString downloadFolder, QString documentsFolder)
    : _api(&api), _cipher(&crypto, session.keyPair), _downloadFolder(std::move(downloadFolder)),
      _documentsFolder(std::move(documentsFolder))
{
}

// The chosen folder is fileDir when it is given and non-empty; otherwise it is the download
// folder, which may itself be empty. For example, fileDir "" gives the download folder. The
// fallback is always the documents folder.
LanFileSaver::Folders LanFileSaver::_folders(const std::optional<QString> &fileDir) const
{
    return {fileDir && !fileDir->isEmpty() ? *fileDir : _downloadFolder, _documentsFolder};
}

QCoro::Task<QString> LanFileSaver::save(LanReceipt receipt, std::optional<QString> fileDir) const
{
    return _save(_api, _cipher, _folders(fileDir), std::move(receipt));
}

QCoro::Task<QString> LanFileSaver::_save(ApiClient *api, FileCipher cipher, Folders folders,
                                         LanReceipt receipt)
{
    const RecordReader fields(receipt.header);
    const QString senderPub = fields.requiredText("senderPub");
    const QString fileName = fields.requiredText("fileName");
    // This runs outside the try below, so a refused sender is never reported as a file that failed
    // to save.
    const Friend sender = co_await requireFriend(api, fields.requiredInteger("senderId"), senderPub);

    // From a friend's file on, failures are told: to the user here, and to the sender,
    // which waits for the save's word and otherwise sends the file through the server.
    // A transfer cut off is the sender's to retry.
    const std::shared_ptr<LanBody> body = std::move(receipt.body);
    // The chosen folder is listed before the fallback.
    QStringList targets{folders.chosen, folders.fallback};
    QString written;
    try {
        written = co_await openAndWrite(std::move(cipher), std::move(targets), std::move(receipt.header),
                                        body, senderPub);
    } catch (const LanTransferCut &) {
        throw;
    } catch (const std::exception &e) {
        // friendlyError turns any other failure into the reason text. The sender's display name
        // and the header's file name go into the message.
        throw LanFileNotSaved(sender.displayName(), fileName, friendlyError(e));
    }
    // This runs only after publish has succeeded.
    body->saved();
    co_return written;
}

} // namespace parlo
