// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/api_client.h"

#include "network/envelope.h"
#include "network/failure_kinds.h"
#include "network/http_response_reader.h"
#include "network/reply_body.h"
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

// The transport reads at most this much ahead of the one taking the body: left to
// itself it reads on its own thread as fast as the peer sends, and a body without end
// piles up between the threads long before the size limit is seen.
constexpr qint64 readAhead = qint64(1) << 20;

bool succeeded(int status)
{
    return status >= 200 && status <= 299;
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

// How a reply ended, when it failed.
struct Ending {
    std::optional<NetworkFailure::Kind> expired; // the time limit that ran out
    bool tooLarge = false;
    bool cancelled = false;
    bool certificateRejected = false;
};

std::optional<NetworkFailure> failureOf(const QNetworkReply &reply, const Ending &ending)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (ending.expired)
        return NetworkFailure(*ending.expired, status);
    if (ending.tooLarge)
        return NetworkFailure(NetworkFailure::Kind::BadResponse, status);
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return NetworkFailure(
            ending.cancelled ? NetworkFailure::Kind::Cancelled : NetworkFailure::Kind::Other, status);
    if (status != 0 && (status < 200 || status > 299))
        return NetworkFailure(NetworkFailure::Kind::BadResponse, status);
    if (reply.error() != QNetworkReply::NoError)
        return NetworkFailure(failureKind(reply.error(), ending.certificateRejected), status);
    return std::nullopt;
}

} // namespace

ApiClient::ApiClient(QUrl baseUrl, TimeLimits limits, QObject *parent)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _limits(limits)
{
    // The bearer token must never follow a redirect to another origin.
    _http.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ApiClient::~ApiClient()
{
    close();
}

void ApiClient::close()
{
    // Destroying the transport would delete its replies without a `finished`, and
    // their waiters would never resume. Cancelling finishes them, failed.
    _closing.cancel();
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
    if (_closing.isCancelled())
        throw NetworkFailure(NetworkFailure::Kind::Cancelled);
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
    connect(&_closing, &CancelToken::cancelled, upload.get(), &StreamedUpload::cancel);
    upload->start();
    if (!upload->isFinished())
        co_await qCoro(upload.get(), &StreamedUpload::finished);

    if (upload->sourceError())
        std::rethrow_exception(upload->sourceError());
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
    const Response response =
        co_await _transfer(reply, Transfer::Download, {}, std::move(onReceiveProgress), {});
    co_return response.body;
}

QCoro::Task<> ApiClient::downloadFile(QString path, QPointer<DownloadSink> sink, Progress onReceiveProgress,
                                      qint64 from)
{
    QNetworkRequest request = _request(path);
    if (from > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-');
    QNetworkReply *reply = _http.get(request);
    co_await _transfer(reply, Transfer::Download, {}, std::move(onReceiveProgress), {}, std::move(sink));
}

void ApiClient::_unauthorized() const
{
    if (_onUnauthorized)
        _onUnauthorized();
}

QCoro::Task<nlohmann::json> ApiClient::_json(QNetworkReply *reply, bool sendsBody, Progress onSendProgress,
                                             QPointer<CancelToken> cancelToken)
{
    const Response response = co_await _transfer(reply, sendsBody ? Transfer::JsonWithBody : Transfer::Json,
                                                 std::move(onSendProgress), {}, std::move(cancelToken));
    co_return _dataOf(response.contentType, response.body);
}

QCoro::Task<ApiClient::Response> ApiClient::_transfer(QNetworkReply *reply, Transfer transfer,
                                                      Progress onSendProgress, Progress onReceiveProgress,
                                                      QPointer<CancelToken> cancelToken,
                                                      QPointer<DownloadSink> sink)
{
    const ReplyOwner owner{reply};
    const QPointer<ApiClient> self(this);
    const bool download = transfer == Transfer::Download;
    // A JSON answer must arrive whole within the receive limit; a download only keeps moving.
    const auto *watch =
        new TransferWatch(reply, _limits, transfer == Transfer::JsonWithBody,
                          download ? TransferWatch::Receive::Idle : TransferWatch::Receive::Whole);
    // The transport takes the limit only from a request already started: one with a
    // body starts from a queued call, so the limit is set again after it.
    reply->setReadBufferSize(readAhead);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(readAhead); }, Qt::QueuedConnection);
    // Only a body that streams into a sink may be as large as a file.
    const qint64 maxBody = sink ? maxDownloadBytes : maxHeldBody;
    auto *body = new ReplyBody(reply, maxBody, std::move(sink));
    auto certificateRejected = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::sslErrors, reply, [certificateRejected] { *certificateRejected = true; });
    if (onSendProgress) {
        // The transport reports a closing (0, 0) that is no progress.
        connect(reply, &QNetworkReply::uploadProgress, reply, [onSendProgress](qint64 sent, qint64 total) {
            if (total > 0)
                onSendProgress(sent, total);
        });
    }
    if (onReceiveProgress)
        connect(reply, &QNetworkReply::downloadProgress, reply, std::move(onReceiveProgress));
    connect(&_closing, &CancelToken::cancelled, reply, &QNetworkReply::abort);
    if (cancelToken) {
        connect(cancelToken, &CancelToken::cancelled, reply, &QNetworkReply::abort);
        if (cancelToken->isCancelled())
            reply->abort();
    }

    co_await reply;

    const bool cancelled = (cancelToken && cancelToken->isCancelled()) || (self && _closing.isCancelled());
    const Ending ending{watch->expired(), body->tooLarge(), cancelled, *certificateRejected};
    if (auto failure = failureOf(*reply, ending)) {
        if (failure->status() == 401 && self)
            _unauthorized();
        throw *failure;
    }
    QByteArray bytes = body->finish();
    co_return Response{reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), std::move(bytes)};
}

} // namespace parlo
