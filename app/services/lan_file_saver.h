// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/api_client.h"
#include "services/file_cipher.h"
#include "services/lan_transfer_receiver.h"
#include "services/session_store.h"
#include "utils/errors.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// A file from a friend that could not be opened or written: the text names the file, the
// friend and the reason.
class LanFileNotSaved : public ApiException {
public:
    LanFileNotSaved(const QString &sender, const QString &fileName, const QString &reason);
};

// Saves the files that friends send straight over the local network: checks the
// sender with the server, opens the file and writes it under a free name into the
// file folder (or the download folder), falling back to the documents folder.
// Holds only what each save copies, so a save survives the end of its session.
class LanFileSaver {
public:
    // An empty download folder means the system has none.
    LanFileSaver(ApiClient &api, CryptoService &crypto, const SessionData &session, QString downloadFolder,
                 QString documentsFolder);

    // The path written; the sender hears of it when it waits for the word. Raises when the
    // sender is not a confirmed friend with the key it claims, LanTransferCut when the
    // transfer ends short, and LanFileNotSaved when the file does not open, the name is
    // unusable or no folder takes it. The file is opened into its folder as it arrives.
    QCoro::Task<QString> save(LanReceipt receipt, std::optional<QString> fileDir) const;

private:
    struct Folders {
        QString chosen; // empty when there is none
        QString fallback;
    };

    static QCoro::Task<QString> _save(ApiClient *api, FileCipher cipher, Folders folders, LanReceipt receipt);
    Folders _folders(const std::optional<QString> &fileDir) const;

    ApiClient *_api;
    FileCipher _cipher;
    QString _downloadFolder;
    QString _documentsFolder;
};

} // namespace parlo
