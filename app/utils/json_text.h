// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace parlo {

// Nesting allowed in JSON from outside: far more than any record needs, far less than
// what would exhaust the stack of the code that walks a value recursively.
inline constexpr int maxJsonDepth = 64;

// Parses JSON text from outside. Ill-formed text (UTF-8 included) and text nested
// deeper than `maxJsonDepth` give a discarded value (`is_discarded()`), never an
// exception; a too-deep value is never built.
nlohmann::json parseJson(std::string_view text);

} // namespace parlo
