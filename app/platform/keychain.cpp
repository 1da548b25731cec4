// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keychain.h"

#include <QCoro/QCoroSignal>
#include <chrono>
#include <optional>
#include <qt6keychain/keychain.h>

namespace parlo {

namespace {

// A keychain that prompts for its password is waited for no longer than this.
constexpr std::chrono::seconds answerLimit{2};
const QString service = QStringLiteral("Parlo");
const QString entry = QStringLiteral("preferences-key");

// Runs a job; nothing when it did not finish in time. The job deletes itself
// when it finishes, also after a time-out.
QCoro::Task<std::optional<QKeychain::Error>> run(QKeychain::Job *job)
{
    job->setKey(entry);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, answerLimit);
    if (!finished)
        co_return std::nullopt;
    co_return (*finished)->error();
}

class SecretService final : public Keychain {
public:
    QCoro::Task<Read> read() override
    {
        auto *job = new QKeychain::ReadPasswordJob(service);
        const std::optional<QKeychain::Error> error = co_await run(job);
        Read result;
        if (error == QKeychain::NoError) {
            result.answer = Answer::Holds;
            result.key = job->binaryData();
        } else if (error == QKeychain::EntryNotFound) {
            result.answer = Answer::Empty;
        }
        co_return result;
    }

    QCoro::Task<bool> write(QByteArray key) override
    {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setBinaryData(key);
        const std::optional<QKeychain::Error> error = co_await run(job);
        co_return error == QKeychain::NoError;
    }
};

} // namespace

std::shared_ptr<Keychain> Keychain::system()
{
    return std::make_shared<SecretService>();
}

} // namespace parlo
