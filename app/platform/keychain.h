// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <memory>

namespace parlo {

// The system keychain's entry for the key that seals the stored secrets.
class Keychain {
public:
    enum class Answer {
        Holds,
        Empty,
        // No answer in time, locked, refused, or no keychain on this desktop.
        Unreachable,
    };
    struct Read {
        Answer answer = Answer::Unreachable;
        QByteArray key; // when it holds one
    };

    virtual ~Keychain() = default;

    virtual QCoro::Task<Read> read() = 0;
    virtual QCoro::Task<bool> write(QByteArray key) = 0;

    // The desktop's Secret Service; it is given two seconds to answer.
    static std::shared_ptr<Keychain> system();
};

} // namespace parlo
