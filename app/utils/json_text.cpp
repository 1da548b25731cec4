// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/json_text.h"

namespace parlo {

nlohmann::json parseJson(std::string_view text)
{
    bool tooDeep = false;
    // The parser itself keeps its nesting on the heap; declining the first too-deep
    // value skips everything inside it.
    const nlohmann::json::parser_callback_t limit = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                                               nlohmann::json &) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxJsonDepth)
            tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json value = nlohmann::json::parse(text, limit, false);
    if (tooDeep)
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return value;
}

} // namespace parlo
