#include "network/api_client.h"

#include "network/envelope.h"
#include "utils/errors.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkReply>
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

QNetworkRequest ApiClient::_request(const QString &path, const QVariantMap &query) const
{
    QString base = _baseUrl.toString(QUrl::StripTrailingSlash | QUrl::RemoveQuery | QUrl::RemoveFragment);
    QUrl url(base + path);
    if (!query.isEmpty()) {
        // Each value is encoded whole, so "&", "=" and "+" in it stay data.
        QStringList pairs;
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                         QUrl::toPercentEncoding(it.value().toString()));
        url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    QNetworkRequest request(url);
    if (_token)
        request.setRawHeader("Authorization", "Bearer " + _token->toUtf8());
    return request;
}

QCoro::Task<nlohmann::json> ApiClient::get(QString path, QVariantMap query)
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
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\"" + formDataFileName(filename) + '"');
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    part.setBody(bytes); // shares the caller's bytes, no copy
    form->append(part);
    QNetworkReply *reply = _http.post(_request(path), form);
    form->setParent(reply);
    co_return co_await _json(reply, true, std::move(onSendProgress), std::move(cancelToken));
}

QCoro::Task<QByteArray> ApiClient::downloadFile(QString path, Progress onReceiveProgress)
{
    const Response response =
        co_await _transfer(_http.get(_request(path)), false, {}, std::move(onReceiveProgress), {});
    co_return response.body;
}

QCoro::Task<nlohmann::json> ApiClient::_json(QNetworkReply *reply, bool sendsBody, Progress onSendProgress,
                                             QPointer<CancelToken> cancelToken)
{
    const Response response =
        co_await _transfer(reply, sendsBody, std::move(onSendProgress), {}, std::move(cancelToken));
    nlohmann::json body = decodeBody(response.contentType, response.body);
    checkEnvelope(body);
    co_return _extractData(std::move(body));
}

QCoro::Task<ApiClient::Response> ApiClient::_transfer(QNetworkReply *reply, bool sendsBody,
                                                      Progress onSendProgress, Progress onReceiveProgress,
                                                      QPointer<CancelToken> cancelToken)
{
    const ReplyOwner owner{reply};
    const QPointer<ApiClient> self(this);
    const auto *watch = new TransferWatch(reply, _limits, sendsBody);

    // Read as data comes, so the transport holds no second copy of the body.
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body] { appendAvailable(*reply, *body); });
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
        if (failure->status() == 401 && self && _onUnauthorized)
            _onUnauthorized();
        throw *failure;
    }
    appendAvailable(*reply, *body);
    co_return Response{reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), std::move(*body)};
}

} // namespace parlo
