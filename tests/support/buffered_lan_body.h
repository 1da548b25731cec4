// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A transfer's body at hand, handed out as a receiver hands out one that arrives.

#include "services/lan_transfer_receiver.h"

#include <memory>

namespace parlo::test {

class BufferedLanBody final : public LanBody {
public:
    explicit BufferedLanBody(QByteArray bytes) : _bytes(std::move(bytes)) {}

    QCoro::Task<QByteArray> next() override { co_return std::exchange(_bytes, {}); }
    void saved() override {}

private:
    QByteArray _bytes;
};

inline LanReceipt bufferedReceipt(const nlohmann::ordered_json &header, QByteArray body)
{
    return {nlohmann::json::parse(header.dump()), std::make_shared<BufferedLanBody>(std::move(body))};
}

} // namespace parlo::test
