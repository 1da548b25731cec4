// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "utils/errors.h"

#include <QAbstractSocket>
#include <QNetworkReply>

namespace parlo {

// What kind of failure a transport error is, from one table for both transfer paths, so
// the same condition always gives the same text. A failed TLS handshake is a certificate
// failure only when the certificate was not accepted; otherwise (another protocol, plain
// HTTP on the port) the connection could not be made.
NetworkFailure::Kind failureKind(QNetworkReply::NetworkError error, bool certificateRejected);
// The socket's codes, read as the HTTP client reads them.
NetworkFailure::Kind failureKind(QAbstractSocket::SocketError error, bool certificateRejected);

} // namespace parlo
