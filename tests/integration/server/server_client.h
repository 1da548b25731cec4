// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Blocking helpers that speak to a running parlo-server over HTTP and
// WebSocket: enough for tests that check what goes over the wire.

#include <QByteArray>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <optional>

namespace parlo::test {

// Holds one HTTP exchange: the status code, the raw body and any Content-Range header. Every
// accessor below parses `raw` again on each call and reads the server's envelope, with its fields
// `code`, `message` and `data`.
struct Response {
    int status = 0;
    QByteArray raw;
    QByteArray contentRange;

    // A body that is not a JSON object gives an empty object here. In that case `code()` falls
    // back to -1 and `ok()` is false.
    QJsonObject envelope() const { return QJsonDocument::fromJson(raw).object(); }
    int code() const { return envelope().value(QStringLiteral("code")).toInt(-1); }
    QString message() const { return envelope().value(QStringLiteral("message")).toString(); }
    QJsonValue data() const { return envelope().value(QStringLiteral("data")); }
    QJsonObject object() const { return data().toObject(); }
    QJsonArray array() const { return data().toArray(); }
    // Both layers must agree. A 200 whose envelope carries a non-zero code, such as a refused
    // login, is not ok.
    bool ok() const { return status == 200 && code() == 0; }
};

// Gives `bytes` random bytes as Base64. For example, 16 bytes give 24 characters, padding
// included.
inline QString randomBase64(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (char &c : data)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(data.toBase64());
}

// The default salt and idPub are drawn afresh on every call, because default arguments are
// evaluated per call. authHash comes from the lower-cased username, so "Ann" gets "hash-of-ann".
inline QJsonObject registrationBody(const QString &username, const QString &invite,
                                    const QString &salt = randomBase64(16),
                                    const QString &idPub = randomBase64(32))
{
    return {{"username", username}, {"salt", salt},         {"authHash", "hash-of-" + username.toLower()},
            {"idPub", idPub},       {"encPriv", "wrapped"}, {"inviteCode", invite}};
}

// The event WebSocket's address for a signed-in device.
inline QString eventsUrl(const QUrl &wsBase, const QString &token, const QString &deviceId,
                         const QString &deviceName = QStringLiteral("Desk"))
{
    // Only the scheme, host and port of `wsBase` survive, because the path and query are replaced
    // here.
    QUrl url = wsBase;
    url.setPath(QStringLiteral("/ws"));
    // Token and deviceId go in unchanged. deviceName is percent-encoded with spaces turned into
    // '+', so "My Desk" becomes "My+Desk". The platform is always linux.
    url.setQuery(QStringLiteral("token=%1&deviceId=%2&deviceName=%3&platform=linux")
                     .arg(token, deviceId,
                          QString::fromLatin1(QUrl::toPercentEncoding(deviceName)).replace("%20", "+")));
    return url.toString(QUrl::FullyEncoded);
}

// Each call blocks in `_finish` until the reply ends or 30 seconds pass. The methods differ only
// in verb, body and headers, and every request is built by `_request`.
class ServerClient {
public:
    explicit ServerClient(QUrl base) : _base(std::move(base)) {}

    Response get(const QString &path, const QString &token = {}, const QUrlQuery &query = {})
    {
        return _send("GET", path, token, query, std::nullopt);
    }
    // With a Range header of its own.
    Response getRange(const QString &path, const QString &token, const QByteArray &range)
    {
        // Built like the other calls but sent without a body. The server's Content-Range comes
        // back in `Response::contentRange`.
        QNetworkRequest request = _request(path, token, {});
        request.setRawHeader("Range", range);
        return _finish(_nam.get(request));
    }
    Response post(const QString &path, const QString &token = {},
                  std::optional<QJsonObject> body = std::nullopt)
    {
        // With no body, the payload is empty and no Content-Type is set.
        return _send("POST", path, token, {}, std::move(body));
    }
    Response put(const QString &path, const QString &token, const QJsonObject &body)
    {
        return _send("PUT", path, token, {}, body);
    }
    Response del(const QString &path, const QString &token)
    {
        return _send("DELETE", path, token, {}, std::nullopt);
    }

    Response upload(const QString &path, const QString &token, const QByteArray &bytes,
                    const QString &fileName = QStringLiteral("encrypted.bin"))
    {
        // The multipart must outlive the send, so it lives on the heap. It is parented to the
        // reply, and the reply's deleteLater in `_finish` frees both.
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        // The server sees a single form field named "file", carrying `fileName` and the raw bytes.
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setBody(bytes);
        multi->append(part);
        QNetworkReply *reply = _nam.post(_request(path, token, {}), multi);
        multi->setParent(reply);
        return _finish(reply);
    }

private:
    QNetworkRequest _request(const QString &path, const QString &token, const QUrlQuery &query) const
    {
        QUrl url = _base;
        // Replaces any path and query that `_base` had, so `path` must be absolute.
        url.setPath(path);
        url.setQuery(query);
        QNetworkRequest request(url);
        // An empty token sends no Authorization header at all, which is how unauthenticated calls
        // pass `{}`.
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        return request;
    }

    Response _send(const QByteArray &method, const QString &path, const QString &token,
                   const QUrlQuery &query, std::optional<QJsonObject> body)
    {
        QNetworkRequest request = _request(path, token, query);
        QByteArray payload;
        // JSON is sent compact, and Content-Type is set only when there is a body.
        if (body) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        }
        // sendCustomRequest accepts any verb, which lets GET, POST, PUT and DELETE share this
        // path.
        return _finish(_nam.sendCustomRequest(request, method, payload));
    }

    static Response _finish(QNetworkReply *reply)
    {
        // A nested event loop ends on `finished` or after 30 seconds, whichever comes first.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        // A reply that has already finished would never emit `finished` again, so the loop is
        // skipped rather than left to run out the full timeout.
        if (!reply->isFinished())
            loop.exec();
        Response response;
        // The status is 0 when no HTTP status arrived, as happens on a refused connection or a
        // timeout.
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.raw = reply->readAll();
        response.contentRange = reply->rawHeader("Content-Range");
        reply->deleteLater();
        return response;
    }

    QUrl _base;
    QNetworkAccessManager _nam;
};

// One WebSocket connection that keeps every event frame it receives.
class EventSocket {
public:
    EventSocket()
    {
        // Each text frame is parsed and kept. Text that is not a JSON object is stored as an empty
        // object with no "type", so `next` never returns it.
        QObject::connect(&_socket, &QWebSocket::textMessageReceived, &_socket, [this](const QString &text) {
            _frames << QJsonDocument::fromJson(text.toUtf8()).object();
        });
        // Once set, `_closed` is never cleared, so one EventSocket serves one connection.
        QObject::connect(&_socket, &QWebSocket::disconnected, &_socket, [this] { _closed = true; });
    }

    // Opens the connection and waits for it; false when the server refused it.
    bool open(const QUrl &url)
    {
        _socket.open(url);
        // Waits up to the default 5 seconds. The result is false both on timeout and when the
        // connection closed instead of opening.
        return _waitFor([this] { return _socket.state() == QAbstractSocket::ConnectedState || _closed; }) &&
               !_closed;
    }
    void close() { _socket.close(); }

    // The next frame of this type not yet taken, waiting up to `ms` for it.
    std::optional<QJsonObject> next(const QString &type, int ms = 5000)
    {
        // Frames are scanned in arrival order. The first match is removed, so the next call for
        // that type gets the following one, while frames of other types stay queued.
        std::optional<QJsonObject> found;
        _waitFor(
            [&] {
                for (qsizetype i = 0; i < _frames.size(); ++i) {
                    if (_frames[i].value(QStringLiteral("type")).toString() == type) {
                        found = _frames.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }
    // Whether the server closed the connection within `ms`.
    bool closedByServer(int ms = 5000)
    {
        // True for any disconnect seen so far, including one seen before this call.
        return _waitFor([this] { return _closed; }, ms);
    }

private:
    // Polls `done` every 5 ms inside a nested event loop, so socket signals keep arriving while it
    // waits. A condition that is already true skips the loop. The final `done()` decides the
    // result, so a condition met exactly at the timeout still counts.
    template <typename Done> bool _waitFor(Done done, int ms = 5000)
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        poll.start(5);
        if (!done())
            loop.exec();
        return done();
    }

    QWebSocket _socket;
    // Frames not yet taken by `next`, in arrival order.
    QList<QJsonObject> _frames;
    bool _closed = false;
};

} // namespace parlo::test
