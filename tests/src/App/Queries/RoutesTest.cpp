/*
 * Checks how a text of colon-separated parts becomes a route with a kind, an optional skill and a
 * unit id. Each case compares the whole route, so a stray skill or unit fails too.
 */
#include "App/Queries/Routes.h"

#include <gtest/gtest.h>

namespace {

using appqueries::parseRoute;
using appqueries::Route;
using apptypes::Skill;
using Kind = Route::Kind;

TEST(Routes, ReadEveryForm) {
    struct Case {
        const char *text;
        Route route;
    };
    // Empty parts are dropped and parts after the unit are ignored, so "::vocab::L12-u3:extra"
    // equals "vocab:L12-u3". Names are case-sensitive. A review with an unusable skill stays a
    // review without one, while an unknown first part gives the default route.
    const Case cases[] = {
        {"home", {Kind::home, std::nullopt, {}}},
        {"stats", {Kind::stats, std::nullopt, {}}},
        {"garden", {Kind::garden, std::nullopt, {}}},
        {"compete", {Kind::compete, std::nullopt, {}}},
        {"theme", {Kind::theme, std::nullopt, {}}},
        {"account", {Kind::account, std::nullopt, {}}},
        {"settings", {Kind::settings, std::nullopt, {}}},
        {"welcome", {Kind::welcome, std::nullopt, {}}},
        {"review", {Kind::review, std::nullopt, {}}},
        {"review:reading", {Kind::review, Skill::reading, {}}},
        {"review:speaking", {Kind::review, std::nullopt, {}}},
        {"review:nonsense", {Kind::review, std::nullopt, {}}},
        {"vocab", {Kind::skillPage, Skill::vocab, {}}},
        {"vocab:L12-u3", {Kind::unit, Skill::vocab, "L12-u3"}},
        {"::vocab::L12-u3:extra", {Kind::unit, Skill::vocab, "L12-u3"}},
        {"Vocab", {}},
        {"nonsense", {}},
        {"", {}},
        {":::", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRoute(c.text), c.route);
    }
}

} // namespace
