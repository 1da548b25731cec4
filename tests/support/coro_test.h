// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running coroutines inside Qt Test cases: each awaited task gets its own
// event loop and a time-out, so a hung await fails the case instead of the run.

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace parlo::test {

struct TimedOut : std::runtime_error {
    TimedOut() : std::runtime_error("task timed out") {}
};

namespace detail {
struct Unit {};

// Shared with the driver, which may outlive a timed-out wait.
template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    QPointer<QEventLoop> loop;
    bool finished() const { return value || error; }
};

template <typename T> QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    if (out->loop)
        out->loop->quit();
}

inline QCoro::Task<> drive(QCoro::Task<> task, std::shared_ptr<Outcome<Unit>> out)
{
    try {
        co_await std::move(task);
        out->value.emplace();
    } catch (...) {
        out->error = std::current_exception();
    }
    if (out->loop)
        out->loop->quit();
}

template <typename T, typename V> V run(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto out = std::make_shared<Outcome<V>>();
    QEventLoop loop;
    out->loop = &loop;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    drive(std::move(task), out);
    if (!out->finished())
        loop.exec();
    if (out->error)
        std::rethrow_exception(out->error);
    if (!out->value)
        throw TimedOut();
    return std::move(*out->value);
}
} // namespace detail

inline constexpr std::chrono::milliseconds defaultLimit{20000};

// Runs `task` to completion and returns its value; rethrows what it raised.
template <typename T> T await(QCoro::Task<T> task, std::chrono::milliseconds limit = defaultLimit)
{
    return detail::run<T, T>(std::move(task), limit);
}

inline void await(QCoro::Task<> task, std::chrono::milliseconds limit = defaultLimit)
{
    detail::run<void, detail::Unit>(std::move(task), limit);
}

// The message of what `task` raised, or an empty optional when it succeeded.
template <typename T>
std::optional<QString> awaitError(QCoro::Task<T> task, std::chrono::milliseconds limit = defaultLimit)
{
    try {
        await(std::move(task), limit);
    } catch (const TimedOut &) {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

} // namespace parlo::test
