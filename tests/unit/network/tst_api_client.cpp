#include "coro_test.h"
#include "fake_http_server.h"
#include "network/api_client.h"
#include "peer_server.h"
#include "utils/errors.h"

#include <QTest>
#include <QTimer>

using namespace parlo;
using namespace std::chrono_literals;
using Json = nlohmann::json;

enum class Request { Get, PostJson, Upload };

Q_DECLARE_METATYPE(TimeLimits)
Q_DECLARE_METATYPE(NetworkFailure::Kind)
Q_DECLARE_METATYPE(Request)

namespace {

// What a request ended in: the result as JSON text, or the failure.
struct Outcome {
    std::optional<Json> result;
    std::optional<QString> error; // friendlyError of the failure
    std::optional<NetworkFailure> failure;
};

template <typename T> Outcome outcome(QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_same_v<T, QByteArray>) {
            return {Json(test::await(std::move(task)).toStdString()), {}, {}};
        } else if constexpr (std::is_void_v<T>) {
            test::await(std::move(task));
            return {Json(), {}, {}};
        } else {
            return {test::await(std::move(task)), {}, {}};
        }
    } catch (const NetworkFailure &e) {
        return {{}, friendlyError(e), e};
    } catch (const std::exception &e) {
        return {{}, friendlyError(e), {}};
    }
}

QString text(const Json &json)
{
    return QString::fromStdString(json.dump());
}

// Takes a body slowly, 512 KiB every 10 ms: full while it holds 64 KiB it has not dealt with yet.
class SlowSink final : public DownloadSink {
public:
    SlowSink()
    {
        connect(&_worker, &QTimer::timeout, this, [this] {
            const qsizetype taken = std::min<qsizetype>(waiting.size(), 512 << 10);
            got += waiting.first(taken);
            waiting.remove(0, taken);
            if (!full())
                emit drained();
        });
        _worker.start(10);
    }
    void start(qint64 size) override { announced.append(size); }
    void write(QByteArray bytes) override
    {
        waiting += bytes;
        mostWaiting = std::max(mostWaiting, waiting.size());
    }
    bool full() const override { return waiting.size() >= 64 * 1024; }

    QList<qint64> announced;
    QByteArray waiting;
    QByteArray got;
    qsizetype mostWaiting = 0;

private:
    QTimer _worker;
};

// Long enough never to cut off a healthy loopback exchange, even under sanitizers.
constexpr TimeLimits relaxed{10s, 10s, 10s};

} // namespace

class ApiClientTest : public QObject {
    Q_OBJECT

private slots:
    void envelope_data();
    void envelope();
    void failedStatus_data();
    void failedStatus();
    void transportFailure_data();
    void transportFailure();
    void requestsCarryTokenOnlyWhileSet();
    void requestShapes();
    void upload();
    void uploadCancelled();
    void download();
    void downloadIntoSink();
};

void ApiClientTest::envelope_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("result"); // JSON text, or empty when it fails
    QTest::addColumn<QString>("error");

    const QByteArray json = "application/json; charset=utf-8";
    QTest::newRow("code 0 with a list") << json << QByteArray(R"({"code":0,"message":"ok","data":[1,2]})")
                                        << QByteArray("[1,2]") << QString();
    QTest::newRow("code as text 0") << json << QByteArray(R"({"code":"0","data":{"a":1}})")
                                    << QByteArray(R"({"a":1})") << QString();
    QTest::newRow("code as failing text")
        << json << QByteArray(R"({"code":"40001","message":"余额不足","data":1})") << QByteArray()
        << QStringLiteral("余额不足");
    QTest::newRow("failing code, null message")
        << json << QByteArray(R"({"code":3,"message":null})") << QByteArray() << QStringLiteral("未知错误");
    QTest::newRow("code not an integer")
        << json << QByteArray(R"({"code":"abc","data":{"x":1}})") << QByteArray(R"({"x":1})") << QString();
    QTest::newRow("no code, no data")
        << json << QByteArray(R"({"id":7})") << QByteArray(R"({"id":7})") << QString();
    QTest::newRow("data null") << json << QByteArray(R"({"code":0,"data":null})") << QByteArray("null")
                               << QString();
    QTest::newRow("not an object") << json << QByteArray("[3]") << QByteArray("[3]") << QString();
    QTest::newRow("html page") << QByteArray("text/html") << QByteArray(" \n\t<!DOCTYPE html><html></html>")
                               << QByteArray() << QStringLiteral("服务器返回异常，请稍后重试");
    QTest::newRow("plain text") << QByteArray("text/plain") << QByteArray("pong") << QByteArray(R"("pong")")
                                << QString();
    QTest::newRow("json that is not")
        << json << QByteArray("{broken") << QByteArray() << QStringLiteral("网络异常，请稍后重试");
}

void ApiClientTest::envelope()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, result);
    QFETCH(QString, error);

    FakeHttpServer server;
    server.answer = {200, contentType, body};
    ApiClient api(server.url(), relaxed);
    const Outcome got = outcome(api.get(QStringLiteral("/api/thing")));

    if (result.isEmpty()) {
        QVERIFY(!got.result);
        QCOMPARE(got.error, error);
    } else {
        QCOMPARE(got.error, std::nullopt);
        QCOMPARE(text(*got.result), text(Json::parse(result.toStdString())));
    }
}

void ApiClientTest::failedStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("404 with its own message") << 404 << QStringLiteral("找不到对应的内容");
    QTest::newRow("418 not in the table") << 418 << QStringLiteral("网络异常，请稍后重试");
    QTest::newRow("503") << 503 << QStringLiteral("服务器正在维护，请稍后重试");
    QTest::newRow("401") << 401 << QStringLiteral("登录已失效，请重新登录");
}

void ApiClientTest::failedStatus()
{
    QFETCH(int, status);
    QFETCH(QString, error);

    FakeHttpServer server;
    server.answer = {status, "application/json", R"({"code":1,"message":"服务器自己的说法","data":null})"};
    ApiClient api(server.url(), relaxed);
    int unauthorized = 0;
    api.setOnUnauthorized([&] { ++unauthorized; });

    for (const Outcome &got :
         {outcome(api.post(QStringLiteral("/api/x"))), outcome(api.downloadFile("/api/y")),
          outcome(api.uploadFile("/api/files", "x", "x.bin"))}) {
        QCOMPARE(got.error, error);
        QVERIFY(got.failure);
        QCOMPARE(got.failure->kind(), NetworkFailure::Kind::BadResponse);
        QCOMPARE(got.failure->status(), status);
    }
    QCOMPARE(unauthorized, status == 401 ? 3 : 0);
}

void ApiClientTest::transportFailure_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<Request>("request");
    QTest::addColumn<TimeLimits>("limits");
    QTest::addColumn<NetworkFailure::Kind>("kind");
    QTest::addColumn<QString>("error");
    using Kind = NetworkFailure::Kind;
    const QString slowServer = QStringLiteral("服务器响应超时，请稍后重试");

    QTest::newRow("refused") << Peer::ClosedPort << Request::Get << relaxed << Kind::ConnectionFailed
                             << QStringLiteral("无法连接服务器，请检查网络或服务器地址");
    QTest::newRow("untrusted certificate")
        << Peer::UntrustedTls << Request::Get << relaxed << Kind::BadCertificate
        << QStringLiteral("服务器证书无效，无法建立安全连接");
    QTest::newRow("connect time-out")
        << Peer::NeverAccepts << Request::Get << TimeLimits{300ms, 10s, 10s} << Kind::ConnectTimeout
        << QStringLiteral("连接服务器超时，请检查网络后重试");
    // Uploads travel on a connection of their own; it fails the same ways.
    QTest::newRow("upload refused") << Peer::ClosedPort << Request::Upload << relaxed
                                    << Kind::ConnectionFailed
                                    << QStringLiteral("无法连接服务器，请检查网络或服务器地址");
    QTest::newRow("upload to an untrusted certificate")
        << Peer::UntrustedTls << Request::Upload << relaxed << Kind::BadCertificate
        << QStringLiteral("服务器证书无效，无法建立安全连接");
    QTest::newRow("upload connect time-out")
        << Peer::NeverAccepts << Request::Upload << TimeLimits{300ms, 10s, 10s} << Kind::ConnectTimeout
        << QStringLiteral("连接服务器超时，请检查网络后重试");
    QTest::newRow("upload receive time-out")
        << Peer::NeverAnswers << Request::Upload << TimeLimits{10s, 10s, 300ms} << Kind::ReceiveTimeout
        << slowServer;
    QTest::newRow("send time-out") << Peer::NeverReads << Request::Upload << TimeLimits{10s, 300ms, 10s}
                                   << Kind::SendTimeout << QStringLiteral("上传超时，请检查网络后重试");
    QTest::newRow("receive time-out") << Peer::NeverAnswers << Request::Get << TimeLimits{10s, 10s, 300ms}
                                      << Kind::ReceiveTimeout << slowServer;
    QTest::newRow("receive time-out after a body")
        << Peer::NeverAnswers << Request::PostJson << TimeLimits{10s, 10s, 300ms} << Kind::ReceiveTimeout
        << slowServer;
}

void ApiClientTest::transportFailure()
{
    QFETCH(Peer, peer);
    QFETCH(Request, request);
    QFETCH(TimeLimits, limits);
    QFETCH(NetworkFailure::Kind, kind);
    QFETCH(QString, error);

    PeerServer server(peer);
    ApiClient api(server.url(), limits);
    int unauthorized = 0;
    api.setOnUnauthorized([&] { ++unauthorized; });

    const Outcome got = [&] {
        switch (request) {
        case Request::Get:
            return outcome(api.get("/api/thing"));
        case Request::PostJson:
            return outcome(api.post("/api/thing", nlohmann::ordered_json{{"a", 1}}));
        case Request::Upload:
            // Far more than the socket buffers of both ends can hold.
            return outcome(api.uploadFile("/api/files", QByteArray(64 << 20, 'x'), "big.bin"));
        }
        return Outcome{};
    }();
    QVERIFY(got.failure);
    QCOMPARE(got.failure->kind(), kind);
    QCOMPARE(got.failure->status(), 0);
    QCOMPARE(got.error, error);
    QCOMPARE(unauthorized, 0);
}

void ApiClientTest::requestsCarryTokenOnlyWhileSet()
{
    FakeHttpServer server;
    ApiClient api(server.url(), relaxed);

    test::await(api.get("/api/a"));
    api.setToken(QStringLiteral("t0k3n"));
    test::await(api.get("/api/b"));
    api.setToken(std::nullopt);
    test::await(api.get("/api/c"));

    QCOMPARE(server.received.size(), 3);
    QVERIFY(!server.received[0].hasHeader("Authorization"));
    QCOMPARE(server.received[1].header("Authorization"), QByteArray("Bearer t0k3n"));
    QVERIFY(!server.received[2].hasHeader("Authorization"));
}

void ApiClientTest::requestShapes()
{
    using Method = QHttpServerRequest::Method;
    FakeHttpServer server;
    ApiClient api(QUrl(server.url().toString() + '/'), relaxed);

    test::await(api.get("/api/messages", {{"peer", 5}, {"q", "a&b=c+d 中"}}));
    test::await(api.post("/api/login", nlohmann::ordered_json{{"username", "u"}, {"authHash", "h"}}));
    test::await(api.post("/api/empty"));
    test::await(api.put("/api/users/me", nlohmann::ordered_json{{"nickname", "n"}}));
    test::await(api.del("/api/friends/9"));

    const auto &r = server.received;
    QCOMPARE(r.size(), 5);
    QCOMPARE(r[0].method, Method::Get);
    QCOMPARE(r[0].url.path(), QStringLiteral("/api/messages"));
    const QUrlQuery query(r[0].url);
    QCOMPARE(query.queryItemValue("peer", QUrl::FullyDecoded), QStringLiteral("5"));
    QCOMPARE(query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("a&b=c+d 中"));
    QCOMPARE(query.queryItems().size(), 2);

    QCOMPARE(r[1].method, Method::Post);
    QCOMPARE(r[1].body, QByteArray(R"({"username":"u","authHash":"h"})"));
    QCOMPARE(r[1].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(r[2].method, Method::Post);
    QVERIFY(r[2].body.isEmpty());
    QCOMPARE(r[3].method, Method::Put);
    QCOMPARE(r[3].body, QByteArray(R"({"nickname":"n"})"));
    QCOMPARE(r[4].method, Method::Delete);
    QCOMPARE(r[4].url.path(), QStringLiteral("/api/friends/9"));
}

void ApiClientTest::upload()
{
    FakeHttpServer server;
    server.answer.body = R"({"code":0,"data":{"fileId":"f1"}})";
    ApiClient api(server.url(), relaxed);
    QByteArray bytes(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    QList<std::pair<qint64, qint64>> progress;

    const Json result = test::await(
        api.uploadFile("/api/files", bytes, QStringLiteral("报告 \"1\".bin"), [&](qint64 sent, qint64 total) {
            progress.append({sent, total});
        }));

    QCOMPARE(text(result), QStringLiteral(R"({"fileId":"f1"})"));
    QVERIFY(!progress.isEmpty());
    QVERIFY(progress.last().second > bytes.size());
    QCOMPARE(progress.last().first, progress.last().second);

    const auto &received = server.received.constFirst();
    QVERIFY(received.header("Content-Type").startsWith("multipart/form-data; boundary="));
    const QByteArray body = received.body;
    const QByteArray partHeader = "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                                  QStringLiteral("报告 %221%22.bin").toUtf8() + '"';
    QCOMPARE(body.count("Content-Disposition"), 1);
    QVERIFY(body.contains(partHeader));
    QVERIFY(body.contains("Content-Type: application/octet-stream"));
    QVERIFY(body.contains(bytes));
}

void ApiClientTest::uploadCancelled()
{
    PeerServer server(Peer::NeverReads);
    ApiClient api(server.url(), relaxed);
    CancelToken token;
    bool cancelledOnTheWay = false;

    const Outcome got = outcome(api.uploadFile(
        "/api/files", QByteArray(64 << 20, 'x'), "big.bin",
        [&](qint64 sent, qint64) {
            if (sent > 0 && !token.isCancelled()) {
                cancelledOnTheWay = true;
                token.cancel();
            }
        },
        &token));
    QVERIFY(cancelledOnTheWay);
    QVERIFY(!got.result);
    QCOMPARE(got.failure->kind(), NetworkFailure::Kind::Cancelled);
    QCOMPARE(got.error, QStringLiteral("已取消"));

    // A token cancelled before the upload starts stops it at once.
    const Outcome early = outcome(api.uploadFile("/api/files", "x", "x.bin", {}, &token));
    QCOMPARE(early.error, QStringLiteral("已取消"));
}

void ApiClientTest::download()
{
    FakeHttpServer server;
    // Raw bytes, never read as an envelope.
    server.answer = {200, "application/json", R"({"code":5,"message":"no"})" + QByteArray(2 << 20, 'z')};
    ApiClient api(server.url(), relaxed);
    QList<std::pair<qint64, qint64>> progress;

    const QByteArray bytes = test::await(api.downloadFile("/api/files/1", [&](qint64 received, qint64 total) {
        progress.append({received, total});
    }));
    QCOMPARE(bytes, server.answer.body);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), std::make_pair(qint64(bytes.size()), qint64(bytes.size())));

    server.answer.body.clear();
    QVERIFY(test::await(api.downloadFile("/api/files/2")).isEmpty());
}

void ApiClientTest::downloadIntoSink()
{
    FakeHttpServer server;
    QByteArray body(12 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 13);
    server.answer = {200, "application/octet-stream", body};
    ApiClient api(server.url(), relaxed);
    int unauthorized = 0;
    api.setOnUnauthorized([&] { ++unauthorized; });

    SlowSink sink;
    test::await(api.downloadFile("/api/files/1", &sink));
    sink.got += sink.waiting;
    QCOMPARE(sink.announced, QList<qint64>{body.size()});
    QVERIFY(sink.got == body);
    // Reading paused while the sink was full: it only ever held what the transport had
    // already read ahead, never a large part of the body.
    QVERIFY2(sink.mostWaiting <= (4 << 20), qPrintable(QString::number(sink.mostWaiting)));

    // The body of a failed response never reaches the sink.
    server.answer = {401, "application/json", R"({"code":401,"message":"no"})"};
    SlowSink refused;
    const Outcome got = outcome(api.downloadFile("/api/files/1", &refused));
    QCOMPARE(got.failure->kind(), NetworkFailure::Kind::BadResponse);
    QCOMPARE(got.failure->status(), 401);
    QCOMPARE(unauthorized, 1);
    QVERIFY(refused.announced.isEmpty());
    QVERIFY(refused.got.isEmpty() && refused.waiting.isEmpty());
}

QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
