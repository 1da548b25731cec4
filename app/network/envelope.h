// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>

namespace parlo {

// A successful response body: decoded JSON when the server marks it as JSON,
// otherwise a JSON string holding the text.
nlohmann::json decodeBody(const QByteArray &contentType, const QByteArray &body);

// Raises ApiException for an envelope whose `code` reports a failure and for
// an HTML page where JSON was expected.
void checkEnvelope(const nlohmann::json &body);

} // namespace parlo
