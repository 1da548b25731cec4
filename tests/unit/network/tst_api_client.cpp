// SPDX-License-Identifier: GPL-3.0-or-later
#include "coro_test.h"
#include "fake_http_server.h"
#include "network/api_client.h"
#include "network/failure_kinds.h"
#include "network/http_response_reader.h"
#include "peer_server.h"
#include "utils/errors.h"

#include <QTest>
#include <QTimer>

using namespace parlo;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// Each value names one call shape that _run issues, so one table row can drive the same failing
// peer through the JSON, upload and download paths.
enum class Request { Get, PostJson, PostEmpty, PutJson, Upload, Download, DownloadIntoSink };

// These declarations let the types be QTest columns and be read back with QFETCH; an unregistered
// column type would not compile.
Q_DECLARE_METATYPE(TimeLimits)
Q_DECLARE_METATYPE(NetworkFailure::Kind)
Q_DECLARE_METATYPE(Request)

namespace {

// What a request ended in: the result as JSON text, or the failure.
struct Outcome {
    // For a byte-array task this holds the bytes as a JSON string, and for a void task a null
    // JSON; it is empty whenever the task threw.
    std::optional<Json> result;
    std::optional<QString> error; // friendlyError of the failure
    // Set only when the thrown exception is a NetworkFailure, so other exceptions still fill error
    // but leave kind and status unavailable.
    std::optional<NetworkFailure> failure;
};

// Runs the task to its end through test::await and turns either its value or what it threw into an
// Outcome, so tests compare failures as plain data instead of catching.
template <typename T> Outcome outcome(QCoro::Task<T> task)
{
    try {
        // The branch is chosen at compile time by T; byte arrays are wrapped as a JSON string,
        // which is why download sizes are later read with get<std::string>().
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

// Compact dump, used to compare two JSON values as text so a mismatch prints both sides.
QString text(const Json &json)
{
    return QString::fromStdString(json.dump());
}

// Takes a body slowly, 512 KiB every 10 ms: full while it holds 64 KiB it has not dealt with yet.
class SlowSink final : public DownloadSink {
public:
    // The timer drains the queue in steps, so a downloader that keeps writing sees full() for a
    // while.
    SlowSink()
    {
        connect(&_worker, &QTimer::timeout, this, [this] {
            // Example: with 700 KiB waiting, a tick takes 512 KiB and leaves 188 KiB, which is
            // still at least 64 KiB, so no drained; the next tick takes the 188 KiB and signals.
            const qsizetype taken = std::min<qsizetype>(waiting.size(), 512 << 10);
            got += waiting.first(taken);
            waiting.remove(0, taken);
            // drained is signalled only by a tick that leaves the queue below the threshold, and
            // such a tick signals again even when nothing was waiting.
            if (!full())
                emit drained();
        });
        _worker.start(10);
    }
    // Each start call appends the announced size; a successful download is expected to append
    // exactly one size, equal to the body length.
    void start(qint64, qint64 size) override { announced.append(size); }
    void write(QByteArray bytes) override
    {
        // Writes only queue; mostWaiting keeps the peak backlog, which downloadIntoSink bounds at
        // 4 MiB to show that reading paused.
        waiting += bytes;
        mostWaiting = std::max(mostWaiting, waiting.size());
    }
    // 64 KiB is the threshold; the timer usually takes more than that per tick, so one tick is
    // often enough to clear it.
    bool full() const override { return waiting.size() >= 64 * 1024; }

    QList<qint64> announced;
    QByteArray waiting;
    QByteArray got;
    // Peak size of waiting over the sink's life, never reset.
    qsizetype mostWaiting = 0;

private:
    // Started in the constructor with a 10 ms period, and stopped only when the sink is destroyed.
    QTimer _worker;
};

// Counts what it is given and keeps nothing.
class CountingSink final : public DownloadSink {
public:
    void start(qint64, qint64 size) override { announced.append(size); }
    void write(QByteArray bytes) override { got += bytes.size(); }
    // Never reports full, so it never slows a transfer; tests use it to check that nothing was
    // announced or written, or to count the bytes.
    bool full() const override { return false; }

    QList<qint64> announced;
    // Total byte count of every write, not kept.
    qint64 got = 0;
};

// Long enough never to cut off a healthy loopback exchange, even under sanitizers.
constexpr TimeLimits relaxed{10s, 10s, 10s};

} // namespace

// Each X_data slot fills a table and QTest runs the matching X once per row.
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
    void oversizedReply_data();
    void oversizedReply();
    void endlessReplyIsBounded_data();
    void endlessReplyIsBounded();
    void answerMustArriveWhole_data();
    void answerMustArriveWhole();
    void failureKinds_data();
    void failureKinds();
    void closingEndsRequests_data();
    void closingEndsRequests();

private:
    // A static helper shared by the table-driven tests.
    static Outcome _run(ApiClient &api, Request request, CountingSink *sink = nullptr);
};

// Issues the chosen request and wraps its end in an Outcome; the sink is used only by
// DownloadIntoSink, and the other shapes ignore it, including a null one.
Outcome ApiClientTest::_run(ApiClient &api, Request request, CountingSink *sink)
{
    switch (request) {
    case Request::Get:
        return outcome(api.get("/api/thing"));
    case Request::PostJson:
        return outcome(api.post("/api/thing", nlohmann::ordered_json{{"a", 1}}));
    case Request::PostEmpty:
        return outcome(api.post("/api/thing"));
    case Request::PutJson:
        return outcome(api.put("/api/thing", nlohmann::ordered_json{{"a", 1}}));
    case Request::Upload:
        // Far more than the socket buffers of both ends can hold.
        return outcome(api.uploadFile("/api/files", QByteArray(64 << 20, 'x'), "big.bin"));
    case Request::Download:
        return outcome(api.downloadFile("/api/files/1"));
    case Request::DownloadIntoSink:
        return outcome(api.downloadFile("/api/files/1", sink));
    }
    // Reached only for a value outside the enum; the empty Outcome gives every path a return.
    return Outcome{};
}

// An empty result column means the request must fail with the message in the error column.
void ApiClientTest::envelope_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("result"); // JSON text, or empty when it fails
    QTest::addColumn<QString>("error");

    const QByteArray json = "application/json; charset=utf-8";
    // A code of 0 unwraps data, so the result is just [1,2].
    QTest::newRow("code 0 with a list") << json << QByteArray(R"({"code":0,"message":"ok","data":[1,2]})")
                                        << QByteArray("[1,2]") << QString();
    QTest::newRow("code as text 0") << json << QByteArray(R"({"code":"0","data":{"a":1}})")
                                    << QByteArray(R"({"a":1})") << QString();
    QTest::newRow("code as failing text")
        << json << QByteArray(R"({"code":"40001","message":"余额不足","data":1})") << QByteArray()
        << QStringLiteral("余额不足");
    QTest::newRow("failing code, null message")
        << json << QByteArray(R"({"code":3,"message":null})") << QByteArray() << QStringLiteral("未知错误");
    // A code that is not an integer is treated like a missing code: data is still returned.
    QTest::newRow("code not an integer")
        << json << QByteArray(R"({"code":"abc","data":{"x":1}})") << QByteArray(R"({"x":1})") << QString();
    // With no code and no data the object is returned whole.
    QTest::newRow("no code, no data")
        << json << QByteArray(R"({"id":7})") << QByteArray(R"({"id":7})") << QString();
    QTest::newRow("data null") << json << QByteArray(R"({"code":0,"data":null})") << QByteArray("null")
                               << QString();
    QTest::newRow("not an object") << json << QByteArray("[3]") << QByteArray("[3]") << QString();
    // The body starts with whitespace before the doctype, so the client must recognise HTML past
    // leading blanks.
    QTest::newRow("html page") << QByteArray("text/html") << QByteArray(" \n\t<!DOCTYPE html><html></html>")
                               << QByteArray() << QStringLiteral("服务器返回异常，请稍后重试");
    // Plain text becomes a JSON string value.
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

    // The fake server answers every request with server.answer.
    FakeHttpServer server;
    server.answer = {200, contentType, body};
    ApiClient api(server.url(), relaxed);
    const Outcome got = outcome(api.get(QStringLiteral("/api/thing")));

    if (result.isEmpty()) {
        QVERIFY(!got.result);
        QCOMPARE(got.error, error);
    } else {
        QCOMPARE(got.error, std::nullopt);
        // Both sides go through parse and dump, so spacing and key order in the expected text do
        // not matter.
        QCOMPARE(text(*got.result), text(Json::parse(result.toStdString())));
    }
}

// Rows show that the message comes from the status code and not from the body's own message; 418
// has no entry and gets the general message.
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
    // The body carries its own message and a nonzero code, and every row expects it to be ignored.
    server.answer = {status, "application/json", R"({"code":1,"message":"服务器自己的说法","data":null})"};
    ApiClient api(server.url(), relaxed);
    int unauthorized = 0;
    // Counts how many times the client reports an unauthorized answer.
    api.setOnUnauthorized([&] { ++unauthorized; });

    // The same answer goes to a post, a download and an upload, and all three must fail alike,
    // with BadResponse and the answer's status.
    for (const Outcome &got :
         {outcome(api.post(QStringLiteral("/api/x"))), outcome(api.downloadFile("/api/y")),
          outcome(api.uploadFile("/api/files", "x", "x.bin"))}) {
        QCOMPARE(got.error, error);
        QVERIFY(got.failure);
        QCOMPARE(got.failure->kind(), NetworkFailure::Kind::BadResponse);
        QCOMPARE(got.failure->status(), status);
    }
    // The callback fires once per request, and only for 401: three requests give 3.
    QCOMPARE(unauthorized, status == 401 ? 3 : 0);
}

// In each row only the limit under test is short (300 ms) and the others stay at 10 s, so the
// expected kind can only come from that limit.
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
    // NeverAccepts fills a zero backlog with two filler sockets, so the client's handshake is
    // never answered and the 300 ms connect limit ends it.
    QTest::newRow("connect time-out")
        << Peer::NeverAccepts << Request::Get << TimeLimits{300ms, 10s, 10s} << Kind::ConnectTimeout
        << QStringLiteral("连接服务器超时，请检查网络后重试");
    // Uploads travel on a connection of their own; it fails the same ways.
    QTest::newRow("upload refused") << Peer::ClosedPort << Request::Upload << relaxed
                                    << Kind::ConnectionFailed
                                    << QStringLiteral("无法连接服务器，请检查网络或服务器地址");
    // Only a certificate that is not accepted is a certificate failure.
    QTest::newRow("plain HTTP on the TLS port")
        << Peer::PlainHttp << Request::Get << relaxed << Kind::ConnectionFailed
        << QStringLiteral("无法连接服务器，请检查网络或服务器地址");
    QTest::newRow("upload to plain HTTP on the TLS port")
        << Peer::PlainHttp << Request::Upload << relaxed << Kind::ConnectionFailed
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
    // NeverReads shrinks the accepted socket's read buffer to one byte, so a 64 MiB upload stalls
    // and the 300 ms send limit ends it.
    QTest::newRow("send time-out") << Peer::NeverReads << Request::Upload << TimeLimits{10s, 300ms, 10s}
                                   << Kind::SendTimeout << QStringLiteral("上传超时，请检查网络后重试");
    QTest::newRow("receive time-out") << Peer::NeverAnswers << Request::Get << TimeLimits{10s, 10s, 300ms}
                                      << Kind::ReceiveTimeout << slowServer;
    QTest::newRow("receive time-out after a body")
        << Peer::NeverAnswers << Request::PostJson << TimeLimits{10s, 10s, 300ms} << Kind::ReceiveTimeout
        << slowServer;
}

// Status must be 0 for every row; the plain-HTTP peer does write a 400 line, but the client reads
// it as a failed TLS handshake and not as an answer.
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

    const Outcome got = _run(api, request);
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
    // The token is sent only on the request issued while it is set.
    api.setToken(QStringLiteral("t0k3n"));
    test::await(api.get("/api/b"));
    // Passing nullopt removes the token, so the third request carries no Authorization header.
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
    // The base URL ends in a slash and every path begins with one; the path checks below expect a
    // single slash between them.
    ApiClient api(QUrl(server.url().toString() + '/'), relaxed);

    // The query value holds &, =, +, a space and a non-ASCII character, so it round-trips intact
    // only if each one is encoded.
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
    // Exactly two items means no character split the value into extra parameters.
    QCOMPARE(query.queryItems().size(), 2);

    QCOMPARE(r[1].method, Method::Post);
    // ordered_json keeps insertion order, so the body can be compared byte for byte.
    QCOMPARE(r[1].body, QByteArray(R"({"username":"u","authHash":"h"})"));
    QCOMPARE(r[1].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(r[2].method, Method::Post);
    // A post without a body sends an empty one.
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
    // 3 MiB filled with char(i * 7), so body.contains(bytes) holds only if the whole file arrived
    // in order.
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
    // The total counts the multipart framing too, so it exceeds the file's own size.
    QVERIFY(progress.last().second > bytes.size());
    // The last report shows the upload finished: sent equals total.
    QCOMPARE(progress.last().first, progress.last().second);

    const auto &received = server.received.constFirst();
    QVERIFY(received.header("Content-Type").startsWith("multipart/form-data; boundary="));
    const QByteArray body = received.body;
    const QByteArray partHeader = "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                                  QStringLiteral("报告 %221%22.bin").toUtf8() + '"';
    // Exactly one form part is sent.
    QCOMPARE(body.count("Content-Disposition"), 1);
    QVERIFY(body.contains(partHeader));
    QVERIFY(body.contains("Content-Type: application/octet-stream"));
    QVERIFY(body.contains(bytes));
}

void ApiClientTest::uploadCancelled()
{
    // The peer never reads, so the upload can only end by cancellation.
    PeerServer server(Peer::NeverReads);
    ApiClient api(server.url(), relaxed);
    CancelToken token;
    bool cancelledOnTheWay = false;

    const Outcome got = outcome(api.uploadFile(
        "/api/files", QByteArray(64 << 20, 'x'), "big.bin",
        [&](qint64 sent, qint64) {
            // Cancels on the first report with sent above zero, and only once; later reports see
            // the token already cancelled.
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
    // The token is still cancelled from the first upload, so this second upload fails without
    // sending.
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
    // The last progress report gives the full size as both received and total.
    QCOMPARE(progress.last(), std::make_pair(qint64(bytes.size()), qint64(bytes.size())));

    server.answer.body.clear();
    // An empty body yields an empty byte array, not a failure.
    QVERIFY(test::await(api.downloadFile("/api/files/2")).isEmpty());
}

void ApiClientTest::downloadIntoSink()
{
    FakeHttpServer server;
    // 12 MiB filled with char(i * 13), so got == body holds only if every byte arrived once and in
    // order.
    QByteArray body(12 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 13);
    server.answer = {200, "application/octet-stream", body};
    ApiClient api(server.url(), relaxed);
    int unauthorized = 0;
    api.setOnUnauthorized([&] { ++unauthorized; });

    // SlowSink takes at most 512 KiB every 10 ms, far slower than loopback, so the client must
    // pause while the sink is full.
    SlowSink sink;
    test::await(api.downloadFile("/api/files/1", &sink));
    // Bytes still queued when the download ended have not been moved yet; adding them gives the
    // whole body.
    sink.got += sink.waiting;
    QCOMPARE(sink.announced, QList<qint64>{body.size()});
    QVERIFY(sink.got == body);
    // Reading paused while the sink was full: it only ever held what the transport had
    // already read ahead, never a large part of the body.
    QVERIFY2(sink.mostWaiting <= (4 << 20), qPrintable(QString::number(sink.mostWaiting)));

    // The body of a failed response never reaches the sink.
    server.answer = {401, "application/json", R"({"code":401,"message":"no"})"};
    // A fresh sink, so its empty state shows that the 401 answer never started it.
    SlowSink refused;
    const Outcome got = outcome(api.downloadFile("/api/files/1", &refused));
    QCOMPARE(got.failure->kind(), NetworkFailure::Kind::BadResponse);
    QCOMPARE(got.failure->status(), 401);
    // Only the failed download calls the callback; the successful one before it did not.
    QCOMPARE(unauthorized, 1);
    QVERIFY(refused.announced.isEmpty());
    QVERIFY(refused.got.isEmpty() && refused.waiting.isEmpty());
}

// A reply larger than the request can legitimately bring fails as a bad response before
// it is held, however it is framed.
void ApiClientTest::oversizedReply_data()
{
    // A head to send, or an empty value for an endless chunked body.
    QTest::addColumn<QByteArray>("head"); // empty: an endless chunked body
    QTest::addColumn<Request>("request");
    // Announces 17 MiB for a JSON answer, which the row name marks as beyond the JSON limit.
    const QByteArray jsonHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                QByteArray::number(17 << 20) + "\r\n\r\n";
    // 1 << 36 bytes, 64 GiB.
    const QByteArray hugeFile =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
        QByteArray::number(qint64(1) << 36) + "\r\n\r\n";
    QTest::newRow("JSON announced beyond its limit") << jsonHead << Request::Get;
    QTest::newRow("JSON without end") << QByteArray() << Request::Get;
    QTest::newRow("JSON after a body, without end") << QByteArray() << Request::PostJson;
    QTest::newRow("upload answer without end") << QByteArray() << Request::Upload;
    QTest::newRow("download announced at 64 GiB") << hugeFile << Request::Download;
    QTest::newRow("download into a sink announced at 64 GiB") << hugeFile << Request::DownloadIntoSink;
}

// fixed sends the head and 1 KiB of body and then nothing more, so the failure must come from the
// announced length alone.
void ApiClientTest::oversizedReply()
{
    QFETCH(QByteArray, head);
    QFETCH(Request, request);
    // The server's kind is chosen by the row: an empty head means the endless chunked answer.
    RawHttpPeer server(head.isEmpty() ? RawHttpPeer::endless()
                                      : RawHttpPeer::fixed(head + QByteArray(1024, 'x')));
    // No time limit comes near: only the size can end these.
    ApiClient api(server.url(), TimeLimits{10s, 10s, 60s});
    CountingSink sink;

    const Outcome got = _run(api, request, &sink);
    QVERIFY(got.failure);
    QCOMPARE(got.failure->kind(), NetworkFailure::Kind::BadResponse);
    // Status 200: the failure is BadResponse even though the head reports success.
    QCOMPARE(got.failure->status(), 200);
    QCOMPARE(got.error, QStringLiteral("网络异常，请稍后重试"));
    // Nothing of a body that cannot be a file is laid out.
    QVERIFY(sink.announced.isEmpty());
    QCOMPARE(sink.got, 0);
}

void ApiClientTest::endlessReplyIsBounded_data()
{
    // Each shape holds its answer in memory; a sink download is not listed.
    QTest::addColumn<Request>("request");
    QTest::newRow("JSON") << Request::Get;
    QTest::newRow("JSON after a POST body") << Request::PostJson;
    QTest::newRow("JSON after an empty POST") << Request::PostEmpty;
    QTest::newRow("JSON after a PUT body") << Request::PutJson;
    QTest::newRow("upload answer") << Request::Upload;
    QTest::newRow("download held in memory") << Request::Download;
}

// A body without end, sent faster than the client takes it, is read only up to the
// limit of what the request can bring: the connection never gives the client much more.
void ApiClientTest::endlessReplyIsBounded()
{
    QFETCH(Request, request);
    // The peer runs on its own thread and keeps at least 256 KiB queued per connection, so it
    // outpaces the client.
    EndlessPeer server;
    ApiClient api(server.url(), TimeLimits{10s, 10s, 60s});

    const Outcome got = _run(api, request);
    QVERIFY(got.failure);
    QCOMPARE(got.failure->kind(), NetworkFailure::Kind::BadResponse);
    QCOMPARE(got.error, QStringLiteral("网络异常，请稍后重试"));
    // QTRY_COMPARE runs the event loop until the peer's thread counts one closed connection,
    // showing the client dropped it after failing.
    QTRY_COMPARE(server.closed(), 1);
    // The limit and what the transport reads ahead, plus what the socket buffers of both
    // ends hold, some tens of MiB at most on loopback; without a limit on reading ahead
    // it runs to hundreds of MiB.
    QVERIFY2(server.sent() < (64 << 20), qPrintable(QString::number(server.sent())));
}

// Bytes that trickle in keep a download going, but a JSON answer must be whole within
// the receive limit.
void ApiClientTest::answerMustArriveWhole_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<bool>("completes");
    QTest::newRow("JSON") << Request::Get << false;
    QTest::newRow("JSON after a body") << Request::PostJson << false;
    QTest::newRow("upload answer") << Request::Upload << false;
    QTest::newRow("download") << Request::Download << true;
    QTest::newRow("download into a sink") << Request::DownloadIntoSink << true;
}

void ApiClientTest::answerMustArriveWhole()
{
    QFETCH(Request, request);
    QFETCH(bool, completes);
    // 19 bytes of envelope plus 41 spaces: 60 bytes, which at 50 ms per byte take 3 s, three times
    // the 1000 ms receive limit.
    const QByteArray body = R"({"code":0,"data":1})" + QByteArray(41, ' ');
    RawHttpPeer server(
        RawHttpPeer::trickle("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(body.size()) + "\r\n\r\n",
                             body, 50ms));
    // The whole body takes three times the receive limit; no pause between two bytes comes near it.
    ApiClient api(server.url(), TimeLimits{10s, 10s, 1000ms});
    CountingSink sink;

    const Outcome got = _run(api, request, &sink);
    if (completes) {
        QCOMPARE(got.error, std::nullopt);
        // A held download comes back as a JSON string whose length is the byte count, while a sink
        // download is counted by the sink.
        QCOMPARE(request == Request::Download ? qint64(got.result->get<std::string>().size()) : sink.got,
                 qint64(body.size()));
    } else {
        QVERIFY(got.failure);
        QCOMPARE(got.failure->kind(), NetworkFailure::Kind::ReceiveTimeout);
        QCOMPARE(got.error, QStringLiteral("服务器响应超时，请稍后重试"));
    }
}

// Both transfer paths read the same condition as the same kind of failure.
void ApiClientTest::failureKinds_data()
{
    // Each row gives a QNetworkReply error and the matching socket error, which must map to the
    // same kind.
    QTest::addColumn<QNetworkReply::NetworkError>("replyError");
    QTest::addColumn<QAbstractSocket::SocketError>("socketError");
    QTest::addColumn<bool>("certificateRejected");
    QTest::addColumn<NetworkFailure::Kind>("kind");
    using Kind = NetworkFailure::Kind;
    QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError
                             << QAbstractSocket::ConnectionRefusedError << false << Kind::ConnectionFailed;
    QTest::newRow("no such host") << QNetworkReply::HostNotFoundError << QAbstractSocket::HostNotFoundError
                                  << false << Kind::ConnectionFailed;
    QTest::newRow("network unreachable") << QNetworkReply::UnknownNetworkError
                                         << QAbstractSocket::NetworkError << false << Kind::ConnectionFailed;
    QTest::newRow("certificate not accepted")
        << QNetworkReply::SslHandshakeFailedError << QAbstractSocket::SslHandshakeFailedError << true
        << Kind::BadCertificate;
    // The same handshake error becomes BadCertificate only when the certificate was rejected.
    QTest::newRow("handshake failed otherwise")
        << QNetworkReply::SslHandshakeFailedError << QAbstractSocket::SslHandshakeFailedError << false
        << Kind::ConnectionFailed;
    QTest::newRow("time-out") << QNetworkReply::TimeoutError << QAbstractSocket::SocketTimeoutError << false
                              << Kind::ConnectTimeout;
    QTest::newRow("closed by the server") << QNetworkReply::RemoteHostClosedError
                                          << QAbstractSocket::RemoteHostClosedError << false << Kind::Other;
}

void ApiClientTest::failureKinds()
{
    QFETCH(QNetworkReply::NetworkError, replyError);
    QFETCH(QAbstractSocket::SocketError, socketError);
    QFETCH(bool, certificateRejected);
    QFETCH(NetworkFailure::Kind, kind);
    // Both overloads of failureKind are checked with the same row.
    QCOMPARE(failureKind(replyError, certificateRejected), kind);
    QCOMPARE(failureKind(socketError, certificateRejected), kind);
}

void ApiClientTest::closingEndsRequests_data()
{
    QTest::addColumn<Request>("request");
    QTest::newRow("JSON") << Request::Get;
    QTest::newRow("JSON with a body") << Request::PostJson;
    QTest::newRow("upload") << Request::Upload;
    QTest::newRow("download") << Request::Download;
    QTest::newRow("download into a sink") << Request::DownloadIntoSink;
}

// A client that goes away while its requests wait resumes every waiter: a waiter
// left hanging would keep its whole chain of callers alive for good.
void ApiClientTest::closingEndsRequests()
{
    QFETCH(Request, request);
    // The peer reads requests and never answers, so every request is still waiting when the client
    // is destroyed.
    PeerServer server(Peer::NeverAnswers);
    CountingSink sink;

    // Held by pointer so the timer can destroy the client while a request is pending.
    auto api = std::make_unique<ApiClient>(server.url(), relaxed);
    // After 200 ms the timer destroys the client; the pending request must then end with
    // Cancelled, not hang.
    QTimer::singleShot(200ms, [&api] { api.reset(); });
    const Outcome during = _run(*api, request, &sink);
    // Shows that the client was destroyed while the request was pending, and not after it ended.
    QVERIFY(!api);
    QVERIFY(during.failure);
    QCOMPARE(during.failure->kind(), NetworkFailure::Kind::Cancelled);

    ApiClient closed(server.url(), relaxed);
    // Closed before any request, so each request made after closing must fail with Cancelled.
    closed.close();
    const Outcome after = _run(closed, request, &sink);
    QVERIFY(after.failure);
    QCOMPARE(after.failure->kind(), NetworkFailure::Kind::Cancelled);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
