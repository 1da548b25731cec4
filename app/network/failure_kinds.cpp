// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/failure_kinds.h"

namespace parlo {

NetworkFailure::Kind failureKind(QNetworkReply::NetworkError error, bool certificateRejected)
{
    // Every code without a case, RemoteHostClosedError included, falls to Other.
    switch (error) {
    case QNetworkReply::TimeoutError:
        // A transport timeout is reported as ConnectTimeout. In ApiClient, the limits that a
        // transfer's watch sees expire are checked before this table is consulted.
        return NetworkFailure::Kind::ConnectTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return certificateRejected ? NetworkFailure::Kind::BadCertificate
                                   : NetworkFailure::Kind::ConnectionFailed;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    // What the transport reports for a network without a route, or one gone down.
    case QNetworkReply::UnknownNetworkError:
        return NetworkFailure::Kind::ConnectionFailed;
    default:
        return NetworkFailure::Kind::Other;
    }
}

NetworkFailure::Kind failureKind(QAbstractSocket::SocketError error, bool certificateRejected)
{
    // Each socket code is turned into the matching reply code and sent through the first table, so
    // both transfer paths share one mapping. The certificate flag is passed along unchanged.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return failureKind(QNetworkReply::ConnectionRefusedError, certificateRejected);
    case QAbstractSocket::HostNotFoundError:
        return failureKind(QNetworkReply::HostNotFoundError, certificateRejected);
    case QAbstractSocket::SocketTimeoutError:
        return failureKind(QNetworkReply::TimeoutError, certificateRejected);
    // RemoteHostClosedError has no case in the first table, so a peer that closes the connection
    // ends as Other on both paths.
    case QAbstractSocket::RemoteHostClosedError:
        return failureKind(QNetworkReply::RemoteHostClosedError, certificateRejected);
    case QAbstractSocket::ProxyConnectionRefusedError:
        return failureKind(QNetworkReply::ProxyConnectionRefusedError, certificateRejected);
    case QAbstractSocket::ProxyNotFoundError:
        return failureKind(QNetworkReply::ProxyNotFoundError, certificateRejected);
    // All three TLS socket errors collapse into a handshake failure. They become BadCertificate
    // only when certificateRejected is set, and ConnectionFailed otherwise.
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return failureKind(QNetworkReply::SslHandshakeFailedError, certificateRejected);
    default:
        // The HTTP client reports every other socket error, "network unreachable"
        // among them, as an unknown network error.
        return failureKind(QNetworkReply::UnknownNetworkError, certificateRejected);
    }
}

} // namespace parlo
