// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/base64.h"
#include "crypto/crypto_service.h"
#include "crypto/primitives.h"
#include "groups.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <argon2.h>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>
#include <vector>

namespace parlo::bench {
namespace {

// 200 MiB: 200 shifted left by 20 is 200 × 1,048,576 = 209,715,200 bytes.
constexpr qsizetype fileSize = qsizetype(200) << 20;
// The history figure uses 100 messages of 200 random bytes each.
constexpr int historyLength = 100;
constexpr qsizetype historyTextSize = 200;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Sorts a copy and takes the middle entry. For an even count it takes the upper of the two middle
// values: with 4 values, index 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    // Nanoseconds divided by 1e6 give fractional milliseconds.
    return double(timer.nsecsElapsed()) / 1e6;
}

// Ours and the reference take turns, the first place swapping each round, so that a
// change of load on the machine weighs on both; each side reports its median.
Figure compare(const char *name, int rounds, const std::function<void()> &ours,
               const std::function<void()> &reference)
{
    std::vector<double> oursTimes;
    std::vector<double> referenceTimes;
    for (int round = 0; round < rounds; ++round) {
        // Even rounds run ours first and odd rounds run it last, so over 5 rounds each side runs 5
        // times and leads about half of them.
        if (round % 2 == 0)
            oursTimes.push_back(millisecondsOf(ours));
        referenceTimes.push_back(millisecondsOf(reference));
        if (round % 2 == 1)
            oursTimes.push_back(millisecondsOf(ours));
    }
    // Both medians are in milliseconds; callers may rescale them and change the unit.
    return {name, median(oursTimes), median(referenceTimes), "ms"};
}

void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// The plain EVP seal a program would write without our service.
std::unique_ptr<unsigned char[]> referenceSeal(const QByteArray &plaintext, const QByteArray &key,
                                               const QByteArray &nonce)
{
    const int size = int(plaintext.size());
    // Box layout: 12-byte nonce, then ciphertext as long as the plaintext, then a 16-byte tag.
    // That is 28 bytes more than the plaintext, so 200 bytes give 228.
    std::unique_ptr<unsigned char[]> box(new unsigned char[size_t(size) + 28]);
    std::copy_n(bytesOf(nonce), 12, box.get());
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    // The calls are chained with &&, so the first failing one skips the rest and require throws.
    // GCM's final step writes no bytes, so the tag lands right after the ciphertext.
    require(EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)) ==
                    1 &&
                EVP_EncryptUpdate(context.get(), box.get() + 12, &written, bytesOf(plaintext), size) == 1 &&
                EVP_EncryptFinal_ex(context.get(), box.get() + 12 + size, &written) == 1 &&
                EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, 16, box.get() + 12 + size) == 1,
            "reference seal failed");
    return box;
}

// The plain EVP open; `context` may be reused across calls.
bool referenceOpen(EVP_CIPHER_CTX *context, const unsigned char *box, int boxSize, const QByteArray &key,
                   unsigned char *plaintext)
{
    // Reads the same layout back: the first 12 bytes serve as IV, and the last 16 as the tag.
    const int size = boxSize - 28;
    int written = 0;
    // The tag is set before DecryptFinal, where GCM checks it, so a wrong key or a changed box
    // makes the function return false.
    return EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, bytesOf(key), box) == 1 &&
           EVP_DecryptUpdate(context, plaintext, &written, box + 12, size) == 1 &&
           EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16,
                               const_cast<unsigned char *>(box + 12 + size)) == 1 &&
           EVP_DecryptFinal_ex(context, plaintext + size, &written) == 1;
}

void referenceOpenOnce(const QByteArray &box, const QByteArray &key)
{
    // A fresh context per open, unlike the history reference, which reuses one.
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::unique_ptr<unsigned char[]> plaintext(new unsigned char[size_t(box.size()) - 28]);
    require(referenceOpen(context.get(), bytesOf(box), int(box.size()), key, plaintext.get()),
            "reference open failed");
}

// What the chat view does with a history: one message after the other, each with the
// message key of its peer (the first one derives it).
QCoro::Task<int> decryptHistory(CryptoService *crypto, KeyPairData own, QByteArray peerPublicKey,
                                QStringList contents)
{
    int opened = 0;
    for (const QString &content : contents) {
        const QByteArray key = co_await crypto->messageKey(own, peerPublicKey);
        // The bool adds 1 or 0, so a result of `historyLength` means every plaintext came back at
        // full size.
        opened += (co_await crypto->aesDecryptFromBase64(content, key)).size() == historyTextSize;
    }
    co_return opened;
}

void argon2Figure(Report &report, CryptoService &crypto)
{
    const QString password = QStringLiteral("correct horse battery staple");
    const QByteArray passwordBytes = password.toUtf8();
    const QByteArray salt = crypto::randomBytes(16);
    QByteArray expected(32, 0);
    const auto reference = [&] {
        // Argon2id with 3 passes, 65536 KiB of memory, 4 lanes and a 32-byte output. Run once
        // beforehand, it fills `expected` for the service's result to match.
        require(argon2id_hash_raw(3, 65536, 4, passwordBytes.constData(), size_t(passwordBytes.size()),
                                  salt.constData(), size_t(salt.size()), expected.data(), 32) == ARGON2_OK,
                "argon2id_hash_raw failed");
    };
    reference();
    report.add(compare(
        "argon2id_derive_master_key", 5,
        [&] {
            // Each of the service's runs must give the same key as the reference call, or the
            // figure aborts.
            require(QCoro::waitFor(crypto.deriveMasterKey(password, salt)) == expected, "wrong master key");
        },
        reference));
}

void fileFigures(Report &report, CryptoService &crypto)
{
    const QByteArray file = crypto::randomBytes(fileSize);
    const QByteArray key = crypto::randomBytes(32);
    const QByteArray nonce = crypto::randomBytes(12);
    // The service is checked only by its box size, fileSize + 28. The reference seals with one
    // fixed nonce in every round.
    report.add(compare(
        "seal_200_mib", 5,
        [&] { require(QCoro::waitFor(crypto.aesEncrypt(file, key)).size() == fileSize + 28, "seal"); },
        [&] { referenceSeal(file, key, nonce); }));

    // Both sides open one box sealed by the service, so the reference also shows that the
    // service's layout matches the one above.
    const QByteArray box = QCoro::waitFor(crypto.aesEncrypt(file, key));
    report.add(compare(
        "open_200_mib", 5,
        [&] { require(QCoro::waitFor(crypto.aesDecrypt(box, key)).size() == fileSize, "open"); },
        [&] { referenceOpenOnce(box, key); }));
}

void historyFigure(Report &report, CryptoService &crypto)
{
    const KeyPairData own = QCoro::waitFor(crypto.generateKeyPair());
    const KeyPairData peer = QCoro::waitFor(crypto.generateKeyPair());
    // The boxes are sealed with the key worked out from the peer's side. decryptHistory works it
    // out from the own side, so its check passes only if both sides agree.
    const QByteArray key = QCoro::waitFor(crypto.messageKey(peer, own.publicKey));
    QStringList contents;
    std::vector<QByteArray> boxes;
    for (int i = 0; i < historyLength; ++i) {
        boxes.push_back(QCoro::waitFor(crypto.aesEncrypt(crypto::randomBytes(historyTextSize), key)));
        contents.append(encodeBase64(boxes.back()));
    }
    // Each history is decrypted afresh, including the one key agreement it needs.
    constexpr int histories = 200;
    // 7 rounds, each opening 200 histories of 100 messages.
    Figure figure = compare(
        "history_100_messages", 7,
        [&] {
            for (int i = 0; i < histories; ++i) {
                // Forgetting the cached keys makes every history pay for its key agreement again.
                crypto.forgetMessageKeys();
                require(QCoro::waitFor(decryptHistory(&crypto, own, peer.publicKey, contents)) ==
                            historyLength,
                        "history did not open");
            }
        },
        [&] {
            // The reference reuses one context for all 20,000 opens and needs no key agreement,
            // since the key is already known.
            CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
            unsigned char plaintext[historyTextSize];
            for (int i = 0; i < histories; ++i)
                for (const QByteArray &box : boxes)
                    require(referenceOpen(context.get(), bytesOf(box), int(box.size()), key, plaintext),
                            "reference history did not open");
        });
    // Milliseconds per 200 histories times 1000 / 200 give microseconds per history. For example,
    // 50 ms becomes 250 µs.
    figure.ours = figure.ours * 1000 / histories;
    figure.reference = figure.reference * 1000 / histories;
    figure.unit = "us";
    report.add(figure);
}

} // namespace

// `parlo-bench crypto [argon2] [files] [history]`: all three parts when none is named.
void runCryptoBench(Report &report, const QStringList &args)
{
    // A single service serves every part that runs.
    CryptoService crypto;
    const auto wanted = [&](const char *part) {
        // An empty argument list selects every part. Names must match exactly, and unknown ones
        // are ignored.
        return args.isEmpty() || args.contains(QLatin1String(part));
    };
    // Parts always run in this order, whatever the order of the arguments.
    if (wanted("argon2"))
        argon2Figure(report, crypto);
    if (wanted("files"))
        fileFigures(report, crypto);
    if (wanted("history"))
        historyFigure(report, crypto);
}

} // namespace parlo::bench
