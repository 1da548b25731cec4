// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// The bytes of one incoming transfer as they arrive, cut anywhere: at most one key
// challenge line (lan_key_proof.h), the JSON header line, then the sealed file to the end
// of the stream. Sockets and deadlines are the receiver's.
class LanTransferReader {
public:
    // `maxHeaderBytes` bounds each line, its line feed excluded.
    LanTransferReader(qint64 maxHeaderBytes, qint64 maxBodyBytes);

    // Takes the next bytes; false when they cannot belong to a transfer (a line too long,
    // not a JSON object or not UTF-8, a second challenge, a body over its limit), after
    // which the transfer is to be dropped.
    bool read(QByteArrayView bytes);

    // A challenge that came before the header and waits for its answer; given once.
    std::optional<nlohmann::json> takeChallenge() { return std::exchange(_challenge, std::nullopt); }

    bool hasHeader() const { return _headerRead; }
    // The bytes held: lines not yet complete, then the body not yet taken.
    qint64 size() const { return _lines.size() + _body.size(); }
    // The body's bytes read so far, taken or not.
    qint64 bodySize() const { return _bodyRead; }
    // The sealed file's length as the header's `size` announces it, when within the limit.
    std::optional<qint64> declaredBodySize() const { return _declaredBodySize; }

    // The header, once; then the body as it comes, a piece at a time.
    nlohmann::json takeHeader() { return *std::exchange(_header, std::nullopt); }
    QByteArray takeBody() { return std::exchange(_body, {}); }

private:
    bool _takeLines();
    bool _takeHeader(nlohmann::json header, qsizetype end);

    qint64 _maxHeaderBytes;
    qint64 _maxBodyBytes;
    QByteArray _lines;
    bool _challenged = false;
    std::optional<nlohmann::json> _challenge;
    std::optional<nlohmann::json> _header;
    bool _headerRead = false;
    qint64 _bodyRead = 0;
    std::optional<qint64> _declaredBodySize;
    QByteArray _body;
};

} // namespace parlo
