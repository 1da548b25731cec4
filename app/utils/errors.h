// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace parlo {

// A failure that the program reports itself, with the text to show the user.
class ApiException : public std::runtime_error {
public:
    explicit ApiException(const QString &message);

    QString message() const { return _message; }

private:
    QString _message;
};

// A failure of the HTTP transport: what went wrong and, when a response
// arrived, its HTTP status (0 when none is known).
class NetworkFailure : public std::runtime_error {
public:
    enum class Kind {
        Cancelled,
        ConnectTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        BadResponse, // the server answered with a status outside 200-299
        ConnectionFailed,
        Other,
    };

    explicit NetworkFailure(Kind kind, int status = 0);

    Kind kind() const { return _kind; }
    int status() const { return _status; }

private:
    Kind _kind;
    int _status;
};

// One short sentence for the user, whatever the failure.
QString friendlyError(const std::exception &error);
QString friendlyError(std::exception_ptr error);

} // namespace parlo
