// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrl>

// A loopback HTTP server that answers every request with `answer` and keeps
// what it received.
class FakeHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body = R"({"code":0,"message":null,"data":null})";
    };
    struct Received {
        QHttpServerRequest::Method method;
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The value of the first header whose name matches regardless of case, or an empty array
        // when none matches, which an empty header also gives.
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &[key, value] : headers)
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            return {};
        }
        // Tells an absent header apart from an empty one, which header() cannot.
        bool hasHeader(const QByteArray &name) const
        {
            return std::any_of(headers.begin(), headers.end(), [&](const auto &h) {
                return h.first.compare(name, Qt::CaseInsensitive) == 0;
            });
        }
    };

    FakeHttpServer()
    {
        // No routes are added, so this handler answers every request, reading `answer` at that
        // moment: a test may change it between requests.
        _server.setMissingHandler(
            [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                received.append({request.method(), request.url(), request.headers(), request.body()});
                responder.write(answer.body, {{"Content-Type", answer.contentType}},
                                static_cast<QHttpServerResponder::StatusCode>(answer.status));
            });
        // Port 0 lets the system pick a free port; listen returns the port chosen, or 0 when
        // listening fails.
        _port = _server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port)); }

    Answer answer;
    // Requests in the order they arrived; the server only appends to it.
    QList<Received> received;

private:
    QHttpServer _server;
    quint16 _port = 0;
};
