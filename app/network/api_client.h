// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/cancel_token.h"
#include "network/download_sink.h"
#include "network/transfer_watch.h"
#include "network/upload_source.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace parlo {

// The largest body a download can legitimately bring: a file of 200 MiB, sealed.
inline constexpr qint64 maxDownloadBytes = (qint64(200) << 20) + 28;

// The one gateway to the server's REST interface: adds the bearer token,
// unwraps the response envelope and raises every failure as an exception
// (ApiException or NetworkFailure).
class ApiClient final : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;

    explicit ApiClient(QUrl baseUrl = defaultBaseUrl(), TimeLimits limits = {}, QObject *parent = nullptr);
    ~ApiClient() override;

    static QUrl defaultBaseUrl();
    QUrl baseUrl() const { return _baseUrl; }

    std::optional<QString> token() const { return _token; }
    void setToken(std::optional<QString> token) { _token = std::move(token); }

    // Called on every HTTP 401, before the failure reaches the caller.
    void setOnUnauthorized(std::function<void()> handler) { _onUnauthorized = std::move(handler); }

    // Query parameters, sent in the order they were added.
    using QueryItems = QList<std::pair<QString, QVariant>>;

    QCoro::Task<nlohmann::json> get(QString path, QueryItems query = {});
    QCoro::Task<nlohmann::json> post(QString path, std::optional<nlohmann::ordered_json> data = std::nullopt);
    QCoro::Task<nlohmann::json> put(QString path, nlohmann::ordered_json data);
    QCoro::Task<nlohmann::json> del(QString path);
    QCoro::Task<nlohmann::json> uploadFile(QString path, QByteArray bytes, QString filename,
                                           Progress onSendProgress = {},
                                           QPointer<CancelToken> cancelToken = {});
    // The same form, its content made piece by piece while it is sent.
    QCoro::Task<nlohmann::json> uploadFile(QString path, std::unique_ptr<UploadSource> source,
                                           QString filename, Progress onSendProgress = {},
                                           QPointer<CancelToken> cancelToken = {});
    // The body as it is: no envelope handling.
    QCoro::Task<QByteArray> downloadFile(QString path, Progress onReceiveProgress = {});
    // The body handed to `sink` as it arrives; done once the sink has been given all of it.
    // From `from` on, the rest is asked for with a range request, which a server may answer
    // with the whole body instead (the sink's `start` says which came).
    QCoro::Task<> downloadFile(QString path, QPointer<DownloadSink> sink, Progress onReceiveProgress = {},
                               qint64 from = 0);

    static nlohmann::json _extractData(nlohmann::json body);

    // Ends every request in flight, each waiting caller resumed with "cancelled",
    // and fails every later request at once. An owner calls it while the state its
    // callers resume into is still whole; the client's destructor calls it last, so
    // that no caller is left waiting for an answer that can no longer come.
    void close();

private:
    // A successful response's envelope checked and its data taken out.
    static nlohmann::json _dataOf(const QByteArray &contentType, const QByteArray &bytes);

    struct Response {
        QByteArray contentType;
        QByteArray body;
    };

    enum class Transfer { Json, JsonWithBody, Download };

    QNetworkRequest _request(const QString &path, const QueryItems &query = {}) const;
    QCoro::Task<nlohmann::json> _json(QNetworkReply *reply, bool sendsBody, Progress onSendProgress = {},
                                      QPointer<CancelToken> cancelToken = {});
    QCoro::Task<Response> _transfer(QNetworkReply *reply, Transfer transfer, Progress onSendProgress,
                                    Progress onReceiveProgress, QPointer<CancelToken> cancelToken,
                                    QPointer<DownloadSink> sink = {});
    void _unauthorized() const;

    QUrl _baseUrl;
    TimeLimits _limits;
    QNetworkAccessManager _http;
    std::optional<QString> _token;
    std::function<void()> _onUnauthorized;
    CancelToken _closing;
};

} // namespace parlo
