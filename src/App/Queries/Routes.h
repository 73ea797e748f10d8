#pragma once

// The short text routes of the "pane" launch value and of menus ("stats", "review:reading",
// "vocab:L12-u3"), read into what they ask for. The coordinator carries them out.

#include <optional>
#include <string>
#include <string_view>

#include "Learner/AppTypes/Skill.h"

namespace appqueries {

struct Route {
    enum class Kind {
        none, // nothing more than the main screen
        home,
        stats,
        garden,
        compete,
        theme,
        account,
        settings,
        review, // of `skill`, or of the first skill with due items when none
        welcome,
        skillPage, // the page of `skill`
        unit,      // opens `unit` for `skill`
    };
    Kind kind = Kind::none;
    std::optional<apptypes::Skill> skill;
    std::string unit;

    bool operator==(const Route &) const = default;
};

// Splits at ":" (empty parts dropped); the first part decides, the second names a skill's review
// or a unit; further parts are ignored. Speaking has no review: "review:speaking" is "review".
Route parseRoute(std::string_view text);

} // namespace appqueries
