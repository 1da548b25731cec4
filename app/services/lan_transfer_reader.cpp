// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/lan_transfer_reader.h"

#include "services/lan_key_proof.h"
#include "utils/json_text.h"

namespace parlo {

// Parses the start of an incoming transfer. Bytes collect in _lines until a line feed. A single
// key challenge line may come first and is kept aside; the next object line is the header, and
// every byte after it goes to _body. read returns false once the header area or the body passes
// its limit, a line does not parse to a JSON object, or a second challenge arrives. The header's
// size, plus 28, is recorded as the declared body size when that fits the body limit.
LanTransferReader::LanTransferReader(qint64 maxHeaderBytes, qint64 maxBodyBytes)
    : _maxHeaderBytes(maxHeaderBytes), _maxBodyBytes(maxBodyBytes)
{
}

bool LanTransferReader::read(QByteArrayView bytes)
{
    if (_headerRead) {
        _body.append(bytes);
        _bodyRead += bytes.size();
        // Once the header is read, every byte counts toward the body limit.
        return _bodyRead <= _maxBodyBytes;
    }
    _lines.append(bytes);
    return _takeLines();
}

// Reads the lines before the body once their line feeds are here: a key challenge at
// most, then the header.
bool LanTransferReader::_takeLines()
{
    while (!_headerRead) {
        const qsizetype end = _lines.indexOf('\n');
        if (end < 0)
            return _lines.size() <= _maxHeaderBytes;
        if (end > _maxHeaderBytes)
            return false;
        // The parser refuses ill-formed UTF-8.
        nlohmann::json line = parseJson(std::string_view(_lines.constData(), size_t(end)));
        if (!line.is_object())
            return false;
        if (!LanKeyProof::isChallenge(line))
            return _takeHeader(std::move(line), end);
        if (std::exchange(_challenged, true))
            return false;
        _challenge = std::move(line);
        _lines.remove(0, end + 1);
    }
    return true;
}

bool LanTransferReader::_takeHeader(nlohmann::json header, qsizetype end)
{
    const auto declared = header.find("size");
    if (declared != header.end() && declared->is_number_unsigned() &&
        declared->get<std::uint64_t>() + 28 <= std::uint64_t(_maxBodyBytes)) {
        _declaredBodySize = qint64(declared->get<std::uint64_t>() + 28);
    }
    _header = std::move(header);
    _headerRead = true;
    // Bytes that arrived in the same read after the header line already belong to the body.
    _body.append(_lines.constData() + end + 1, _lines.size() - end - 1);
    _bodyRead = _body.size();
    _lines = QByteArray();
    return _bodyRead <= _maxBodyBytes;
}

} // namespace parlo
