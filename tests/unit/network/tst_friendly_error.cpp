// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/crypto_errors.h"
#include "utils/errors.h"

#include <QTest>
#include <stdexcept>

using namespace parlo;
using Kind = NetworkFailure::Kind;

// Registers std::exception_ptr as a Qt metatype so a QTest data column can hold one;
// addColumn<std::exception_ptr> and QFETCH need this registration.
Q_DECLARE_METATYPE(std::exception_ptr)

class FriendlyErrorTest : public QObject {
    Q_OBJECT

private slots:
    void text_data();
    void text();
};

// Each row pairs one thrown exception with the exact text friendlyError must return. The rows
// cover API messages shown as they are, each NetworkFailure kind, status lookups, plain
// std::exception messages with their length and blank limits, crypto errors, and a payload that is
// not a std::exception.
void FriendlyErrorTest::text_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    // The error is taken as auto by value, so any exception type can be passed. make_exception_ptr
    // stores it as that static type, which is what friendlyError must tell apart.
    const auto row = [](const char *name, auto error, const QString &text) {
        QTest::newRow(name) << std::make_exception_ptr(error) << text;
    };

    row("api exception", ApiException(QStringLiteral("用户名或密码错误")),
        QStringLiteral("用户名或密码错误"));
    row("cancelled", NetworkFailure(Kind::Cancelled), QStringLiteral("已取消"));
    row("connect time-out", NetworkFailure(Kind::ConnectTimeout),
        QStringLiteral("连接服务器超时，请检查网络后重试"));
    row("send time-out", NetworkFailure(Kind::SendTimeout), QStringLiteral("上传超时，请检查网络后重试"));
    row("receive time-out", NetworkFailure(Kind::ReceiveTimeout),
        QStringLiteral("服务器响应超时，请稍后重试"));
    row("certificate", NetworkFailure(Kind::BadCertificate),
        QStringLiteral("服务器证书无效，无法建立安全连接"));
    row("refused", NetworkFailure(Kind::ConnectionFailed),
        QStringLiteral("无法连接服务器，请检查网络或服务器地址"));
    row("other, no status", NetworkFailure(Kind::Other), QStringLiteral("网络异常，请稍后重试"));
    // Kind::Other gives generic text with no status, the table text for a listed status (429), and
    // a text showing the number for an unlisted one (418).
    row("other, status in the table", NetworkFailure(Kind::Other, 429),
        QStringLiteral("操作过于频繁，请稍后再试"));
    row("other, unknown status", NetworkFailure(Kind::Other, 418), QStringLiteral("网络异常（418）"));
    // BadResponse with the same unlisted 418 falls back to generic text without the number, so the
    // two kinds treat unknown statuses differently.
    row("bad response, unknown status", NetworkFailure(Kind::BadResponse, 418),
        QStringLiteral("网络异常，请稍后重试"));

    // Each listed status is expected to map to its own text when it comes from a BadResponse;
    // addRow names each row "status N".
    const std::pair<int, const char *> statuses[] = {
        {400, "请求有误，请检查输入后重试"},   {401, "登录已失效，请重新登录"},
        {403, "没有权限执行此操作"},           {404, "找不到对应的内容"},
        {409, "数据冲突，请刷新后重试"},       {413, "文件过大，服务器拒绝接收"},
        {429, "操作过于频繁，请稍后再试"},     {500, "服务器出了点问题，请稍后重试"},
        {502, "服务器暂时不可用，请稍后重试"}, {503, "服务器正在维护，请稍后重试"},
        {504, "服务器响应超时，请稍后重试"},
    };
    for (const auto &[status, text] : statuses)
        QTest::addRow("status %d", status)
            << std::make_exception_ptr(NetworkFailure(Kind::BadResponse, status)) << QString::fromUtf8(text);

    // 120 copies of one CJK character become 360 bytes after toStdString. A message of 120
    // characters must come back whole, while 121 characters (row below) must give the fallback
    // text.
    const QString longest(120, u'长');
    row("plain message", std::runtime_error("磁盘已满"), QStringLiteral("磁盘已满"));
    // Surrounding spaces are kept, but a message made only of whitespace (blank row) gives the
    // fallback text.
    row("message kept untrimmed", std::runtime_error(" 有空格 "), QStringLiteral(" 有空格 "));
    row("120 characters", std::runtime_error(longest.toStdString()), longest);
    row("121 characters", std::runtime_error((longest + u'长').toStdString()),
        QStringLiteral("操作失败，请稍后重试"));
    row("blank message", std::runtime_error(" \t "), QStringLiteral("操作失败，请稍后重试"));
    // All three crypto error types must map to this one text, whatever message they carry.
    const QString badCrypto = QStringLiteral("加密数据无效或已损坏");
    row("sealed box that does not open", CryptoAuthenticationError("sealed box does not open"), badCrypto);
    row("not Base64", CryptoFormatError("text is not valid Base64"), badCrypto);
    row("key of the wrong size", CryptoArgumentError("public key must be 32 bytes, not 3"), badCrypto);
    // A thrown int has no what(), so only the fallback text is possible.
    QTest::newRow("not a std::exception")
        << std::make_exception_ptr(42) << QStringLiteral("操作失败，请稍后重试");
}

void FriendlyErrorTest::text()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    QCOMPARE(friendlyError(error), text);
}

// No QApplication is created, because friendlyError needs no event loop.
QTEST_APPLESS_MAIN(FriendlyErrorTest)
#include "tst_friendly_error.moc"
