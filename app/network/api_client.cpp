#include "network/api_client.h"

#include "network/envelope.h"
#include "network/streamed_upload.h"
#include "utils/errors.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

namespace parlo {

namespace {

// Reads straight into the body's spare room: no temporary copy per chunk.
void appendAvailable(QNetworkReply &reply, QByteArray &body)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype start = body.size();
    body.resize(start + available);
    const qint64 got = reply.read(body.data() + start, available);
    body.resize(start + std::max<qint64>(got, 0));
}

// A download reads at most this much at a time: bounded pieces come from reused memory,
// where one growing buffer inside the transport would be fresh pages for every byte.
constexpr qint64 downloadPiece = qint64(1) << 20;

bool succeeded(int status)
{
    return status >= 200 && status <= 299;
}

// Hands the sink what it can take now; everything when `all`. Bytes of a failed
// response never reach it.
void feed(QNetworkReply &reply, DownloadSink &sink, bool &started, bool all)
{
    if (!succeeded(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
        return;
    if (!started) {
        started = true;
        bool known = false;
        const qint64 size = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A compressed body arrives longer than announced.
        sink.start(known && reply.rawHeader("Content-Encoding").isEmpty() ? size : -1);
    }
    while ((all || !sink.full()) && reply.bytesAvailable() > 0)
        sink.write(reply.read(std::min(reply.bytesAvailable(), downloadPiece)));
}

// The transport may already have deleted the reply when the client went away.
struct ReplyOwner {
    QPointer<QNetworkReply> reply;
    ~ReplyOwner()
    {
        if (reply)
            reply->deleteLater();
    }
};

QByteArray jsonBytes(const nlohmann::ordered_json &data)
{
    return QByteArray::fromStdString(data.dump());
}

// The upload finishes inside its own signal; it goes once that has returned.
struct LaterDelete {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Quotes and line breaks would end the header early; they are escaped the
// way browsers escape them in form data.
QByteArray formDataFileName(const QString &filename)
{
    QByteArray name = filename.toUtf8();
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return name;
}

NetworkFailure::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return NetworkFailure::Kind::ConnectTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return NetworkFailure::Kind::BadCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return NetworkFailure::Kind::ConnectionFailed;
    default:
        return NetworkFailure::Kind::Other;
    }
}

std::optional<NetworkFailure> failureOf(const QNetworkReply &reply,
                                        std::optional<NetworkFailure::Kind> expired, bool cancelled)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (expired)
        return NetworkFailure(*expired, status);
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return NetworkFailure(cancelled ? NetworkFailure::Kind::Cancelled : NetworkFailure::Kind::Other,
                              status);
    if (status != 0 && (status < 200 || status > 299))
        return NetworkFailure(NetworkFailure::Kind::BadResponse, status);
    if (reply.error() != QNetworkReply::NoError)
        return NetworkFailure(kindOf(reply.error()), status);
    return std::nullopt;
}

} // namespace

ApiClient::ApiClient(QUrl baseUrl, TimeLimits limits, QObject *parent)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _limits(limits)
{
    // The bearer token must never follow a redirect to another origin.
    _http.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QUrl ApiClient::defaultBaseUrl()
{
    return QUrl(QStringLiteral(PARLO_SERVER_URL));
}

nlohmann::json ApiClient::_extractData(nlohmann::json body)
{
    if (body.is_object()) {
        if (const auto data = body.find("data"); data != body.end())
            return std::move(*data);
    }
    return body;
}

nlohmann::json ApiClient::_dataOf(const QByteArray &contentType, const QByteArray &bytes)
{
    nlohmann::json body = decodeBody(contentType, bytes);
    checkEnvelope(body);
    return _extractData(std::move(body));
}

QNetworkRequest ApiClient::_request(const QString &path, const QueryItems &query) const
{
    QString base = _baseUrl.toString(QUrl::StripTrailingSlash | QUrl::RemoveQuery | QUrl::RemoveFragment);
    QUrl url(base + path);
    if (!query.isEmpty()) {
        // Each value is encoded whole, so "&", "=" and "+" in it stay data.
        QStringList pairs;
        for (const auto &[key, value] : query)
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' +
                                         QUrl::toPercentEncoding(value.toString()));
        url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    QNetworkRequest request(url);
    if (_token)
        request.setRawHeader("Authorization", "Bearer " + _token->toUtf8());
    return request;
}

QCoro::Task<nlohmann::json> ApiClient::get(QString path, QueryItems query)
{
    co_return co_await _json(_http.get(_request(path, query)), false);
}

QCoro::Task<nlohmann::json> ApiClient::post(QString path, std::optional<nlohmann::ordered_json> data)
{
    QNetworkRequest request = _request(path);
    if (!data)
        co_return co_await _json(_http.post(request, QByteArray()), false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    co_return co_await _json(_http.post(request, jsonBytes(*data)), true);
}

QCoro::Task<nlohmann::json> ApiClient::put(QString path, nlohmann::ordered_json data)
{
    QNetworkRequest request = _request(path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    co_return co_await _json(_http.put(request, jsonBytes(data)), true);
}

QCoro::Task<nlohmann::json> ApiClient::del(QString path)
{
    co_return co_await _json(_http.deleteResource(_request(path)), false);
}

QCoro::Task<nlohmann::json> ApiClient::uploadFile(QString path, QByteArray bytes, QString filename,
                                                  Progress onSendProgress, QPointer<CancelToken> cancelToken)
{
    // Not a coroutine: g++ 12 mishandles temporaries built inside a co_await expression.
    return uploadFile(std::move(path), std::make_unique<BufferSource>(std::move(bytes)), std::move(filename),
                      std::move(onSendProgress), std::move(cancelToken));
}

QCoro::Task<nlohmann::json> ApiClient::uploadFile(QString path, std::unique_ptr<UploadSource> source,
                                                  QString filename, Progress onSendProgress,
                                                  QPointer<CancelToken> cancelToken)
{
    const QPointer<ApiClient> self(this);
    const QByteArray boundary = "parlo-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                                QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    const QNetworkRequest shape = _request(path);
    StreamedUpload::Request request;
    request.url = shape.url();
    for (const QByteArray &name : shape.rawHeaderList())
        request.headers.append({name, shape.rawHeader(name)});
    request.headers.append({"Content-Type", "multipart/form-data; boundary=" + boundary});
    request.prefix = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                     formDataFileName(filename) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    request.source = std::move(source);
    request.suffix = "\r\n--" + boundary + "--\r\n";
    const std::unique_ptr<StreamedUpload, LaterDelete> upload(
        new StreamedUpload(std::move(request), _limits, std::move(onSendProgress), std::move(cancelToken)));
    upload->start();
    if (!upload->isFinished())
        co_await qCoro(upload.get(), &StreamedUpload::finished);

    if (upload->failure())
        throw *upload->failure();
    const HttpResponseReader &response = upload->response();
    if (!succeeded(response.status())) {
        if (response.status() == 401 && self)
            _unauthorized();
        throw NetworkFailure(NetworkFailure::Kind::BadResponse, response.status());
    }
    co_return _dataOf(response.contentType(), response.body());
}

QCoro::Task<QByteArray> ApiClient::downloadFile(QString path, Progress onReceiveProgress)
{
    QNetworkReply *reply = _http.get(_request(path));
    reply->setReadBufferSize(downloadPiece);
    const Response response = co_await _transfer(reply, false, {}, std::move(onReceiveProgress), {});
    co_return response.body;
}

QCoro::Task<> ApiClient::downloadFile(QString path, QPointer<DownloadSink> sink, Progress onReceiveProgress)
{
    QNetworkReply *reply = _http.get(_request(path));
    reply->setReadBufferSize(downloadPiece);
    co_await _transfer(reply, false, {}, std::move(onReceiveProgress), {}, std::move(sink));
}

void ApiClient::_unauthorized() const
{
    if (_onUnauthorized)
        _onUnauthorized();
}

QCoro::Task<nlohmann::json> ApiClient::_json(QNetworkReply *reply, bool sendsBody, Progress onSendProgress,
                                             QPointer<CancelToken> cancelToken)
{
    const Response response =
        co_await _transfer(reply, sendsBody, std::move(onSendProgress), {}, std::move(cancelToken));
    co_return _dataOf(response.contentType, response.body);
}

QCoro::Task<ApiClient::Response> ApiClient::_transfer(QNetworkReply *reply, bool sendsBody,
                                                      Progress onSendProgress, Progress onReceiveProgress,
                                                      QPointer<CancelToken> cancelToken,
                                                      QPointer<DownloadSink> sink)
{
    const ReplyOwner owner{reply};
    const QPointer<ApiClient> self(this);
    const auto *watch = new TransferWatch(reply, _limits, sendsBody);

    // Read as data comes, so the transport holds no second copy of the body.
    auto body = std::make_shared<QByteArray>();
    auto started = std::make_shared<bool>(false);
    if (sink) {
        const auto feedSome = [reply, sink, started] {
            if (sink)
                feed(*reply, *sink, *started, false);
        };
        connect(reply, &QNetworkReply::readyRead, reply, feedSome);
        connect(sink, &DownloadSink::drained, reply, feedSome);
    } else {
        connect(reply, &QNetworkReply::readyRead, reply, [reply, body] { appendAvailable(*reply, *body); });
    }
    if (onSendProgress) {
        // The transport reports a closing (0, 0) that is no progress.
        connect(reply, &QNetworkReply::uploadProgress, reply, [onSendProgress](qint64 sent, qint64 total) {
            if (total > 0)
                onSendProgress(sent, total);
        });
    }
    if (onReceiveProgress)
        connect(reply, &QNetworkReply::downloadProgress, reply, std::move(onReceiveProgress));
    if (cancelToken) {
        connect(cancelToken, &CancelToken::cancelled, reply, &QNetworkReply::abort);
        if (cancelToken->isCancelled())
            reply->abort();
    }

    co_await reply;

    const bool cancelled = cancelToken && cancelToken->isCancelled();
    if (auto failure = failureOf(*reply, watch->expired(), cancelled)) {
        if (failure->status() == 401 && self)
            _unauthorized();
        throw *failure;
    }
    if (sink)
        feed(*reply, *sink, *started, true);
    else
        appendAvailable(*reply, *body);
    co_return Response{reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), std::move(*body)};
}

} // namespace parlo
