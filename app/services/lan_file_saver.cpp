#include "services/lan_file_saver.h"

#include "models/friend.h"
#include "models/record_reader.h"
#include "services/file_saving.h"
#include "services/saved_file_names.h"

#include <stdexcept>

namespace parlo {

namespace {

class LanFileRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QCoro::Task<> requireFriend(ApiClient *api, qint64 senderId, QString senderPub)
{
    // Built outside the awaits: g++ 12 rejects a braced list of QStringLiteral inside co_await.
    ApiClient::QueryItems query;
    query.emplaceBack(QStringLiteral("peerId"), senderId);
    const QString verifyPath = QStringLiteral("/api/lan/verify");
    const QString friendsPath = QStringLiteral("/api/friends");
    const nlohmann::json reply = co_await api->get(verifyPath, query);
    const RecordReader confirmed(reply);
    if (confirmed.requiredInteger("peerId") != senderId || confirmed.requiredText("idPub") != senderPub)
        throw LanFileRefused("sender key not confirmed");
    const QList<Friend> friends = readRecords<Friend>(co_await api->get(friendsPath));
    if (std::none_of(friends.cbegin(), friends.cend(), [&](const Friend &f) { return f.id == senderId; }))
        throw LanFileRefused("sender is not a friend");
}

} // namespace

LanFileSaver::LanFileSaver(ApiClient &api, CryptoService &crypto, const SessionData &session,
                           QString downloadFolder, QString documentsFolder)
    : _api(&api), _cipher(&crypto, session.keyPair), _downloadFolder(std::move(downloadFolder)),
      _documentsFolder(std::move(documentsFolder))
{
}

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
    const QString encryptedFileKey = fields.requiredText("encryptedFileKey");
    const QString fileName = fields.requiredText("fileName");
    const qint64 senderId = fields.requiredInteger("senderId");

    co_await requireFriend(api, senderId, senderPub);
    const QByteArray plain =
        co_await cipher.decrypt(std::exchange(receipt.body, {}), encryptedFileKey, senderPub);
    const std::optional<QString> name = safeFileName(fileName);
    if (!name)
        throw LanFileRefused("unusable file name");

    QStringList targets{folders.chosen, folders.fallback};
    const QString written = co_await writeUniqueFileAsync(std::move(targets), *name, plain);
    if (written.isEmpty())
        throw LanFileRefused("no folder takes the file");
    co_return written;
}

} // namespace parlo
