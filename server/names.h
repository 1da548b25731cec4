// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace parlo::names {

// A name a person chose (user name, nickname, device name) in composed
// Unicode form (NFC), so that one name spelt two ways is one name; nothing
// when it holds a control or format character (line breaks, right-to-left
// overrides, zero-width marks) or a broken surrogate, which would let one
// name pass for another.
std::optional<QString> normalized(const QString &typed);

} // namespace parlo::names
