/*
 * Turns a colon-separated text into a Route: it cuts the text into non-empty parts, then matches
 * the first part against the fixed pane names, then "review", then the skill names. A first part
 * that matches none of them gives the default route of kind none.
 */
#include "App/Queries/Routes.h"

#include <utility>
#include <vector>

namespace appqueries {

using apptypes::Skill;

Route parseRoute(std::string_view text) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const std::size_t colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        if (!part.empty())
            parts.push_back(part);
        // This exit is needed: npos + 1 wraps to 0, so remove_prefix would drop nothing and the
        // loop would not end.
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    if (parts.empty())
        return {};
    static const std::pair<std::string_view, Route::Kind> panes[] = {
        {"home", Route::Kind::home},         {"stats", Route::Kind::stats},
        {"garden", Route::Kind::garden},     {"compete", Route::Kind::compete},
        {"theme", Route::Kind::theme},       {"account", Route::Kind::account},
        {"settings", Route::Kind::settings}, {"welcome", Route::Kind::welcome},
    };
    for (const auto &[name, kind] : panes)
        if (parts[0] == name)
            return {kind, std::nullopt, {}};
    if (parts[0] == "review") {
        std::optional<Skill> skill;
        if (parts.size() > 1)
            skill = Skill::fromRaw(parts[1]);
        if (skill == Skill::speaking)
            skill.reset();
        return {Route::Kind::review, skill, {}};
    }
    if (const auto skill = Skill::fromRaw(parts[0])) {
        // The unit id is copied because the parts are only views into `text`, which the route may
        // outlive.
        if (parts.size() > 1)
            return {Route::Kind::unit, skill, std::string(parts[1])};
        return {Route::Kind::skillPage, skill, {}};
    }
    return {};
}

} // namespace appqueries
