/*
 * Checks how a learner's confusion counts become a short ranked list: highest count first, equal
 * counts by pair text, and no more than six entries.
 */
#include "App/Queries/Confusions.h"

#include <gtest/gtest.h>

namespace {

using appqueries::topConfusions;
using Entries = std::vector<std::pair<std::string, std::int64_t>>;

TEST(TopConfusions, ByCountThenPairAtMostSix) {
    struct Case {
        const char *name;
        std::map<std::string, std::int64_t> confusions;
        Entries expected;
    };
    // In the second case both threes follow the five, with "a→s" before "e→r" by text. In the
    // third, seven pairs go in and "a→b", with count 1, drops out.
    const Case cases[] = {
        {"none", {}, {}},
        {"ties by pair text",
         {{"e→r", 3}, {"a→s", 3}, {"o→p", 5}},
         {{"o→p", 5}, {"a→s", 3}, {"e→r", 3}}},
        {"first six only",
         {{"a→b", 1}, {"c→d", 2}, {"e→f", 3}, {"g→h", 4}, {"i→j", 5}, {"k→l", 6}, {"m→n", 7}},
         {{"m→n", 7}, {"k→l", 6}, {"i→j", 5}, {"g→h", 4}, {"e→f", 3}, {"c→d", 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(topConfusions(c.confusions), c.expected);
    }
}

} // namespace
