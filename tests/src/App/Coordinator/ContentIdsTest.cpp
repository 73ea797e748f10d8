/*
 * Checks the plain functions that read content ids: which lessons an item reference leads to,
 * which ids may be used, which file holds a lesson and what a guest may open. Each works on its
 * text alone, so tables of inputs and expected results are enough.
 */
#include "App/Coordinator/ContentIds.h"

#include <gtest/gtest.h>

namespace {

using LessonList = std::vector<std::string>;

// Empty pieces between colons are skipped, so "r::abc::3" gives the same lesson as "r:abc:3". A
// "t" reference needs a number and names two lessons.
TEST(ContentIds, LessonsOfAReference) {
    const struct {
        std::string ref;
        LessonList lessons;
    } cases[] = {
        {"r:abc:3", {"R-abc"}},
        {"r::abc::3", {"R-abc"}},
        {"p:P7:2", {"P7"}},
        {"t12-4", {"L12", "W12"}},
        {"t7", {"L7", "W7"}},
        {"tx-4", {}},
        {"t-4", {}},
        {"r:", {}},
        {"r:abc", {"R-abc"}},
        {"", {}},
        {"vocab-1", {}},
        {"c:12", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(app::lessonsOf(c.ref), c.lessons);
    }
}

// A single dot is allowed even at the start, but two in a row are not.
TEST(ContentIds, OnlyPlainIdsPass) {
    const struct {
        std::string id;
        bool safe;
    } cases[] = {
        {"L12-u2", true}, {"U03-v-u1", true}, {"R-abc_1.x", true}, {"", false},
        {"..", false},    {"a..b", false},    {"a/b", false},      {"../x", false},
        {"a b", false},   {"a\\b", false},    {"é", false},        {"a%2F", false},
        {"L1\n", false},  {".hidden", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(app::isSafeId(c.id), c.safe);
    }
}

TEST(ContentIds, LessonOfAUnitAndItsPackFile) {
    EXPECT_EQ(app::lessonIdOf("L12-u2"), "L12");
    // Only the unit at the end is cut off.
    EXPECT_EQ(app::lessonIdOf("U03-v-u1"), "U03-v");
    EXPECT_EQ(app::lessonIdOf("review"), "review");
    EXPECT_EQ(app::lessonFile("L12", false), "lessons/L12.json");
    EXPECT_EQ(app::lessonFile("L12", true), "lessons/L12-full.json");
}

TEST(ContentIds, GuestsOpenFirstUnitsSampleUnitsAndTheReview) {
    EXPECT_TRUE(app::guestMayOpen("L12-u1"));
    EXPECT_TRUE(app::guestMayOpen("U03-g-u1"));
    EXPECT_TRUE(app::guestMayOpen("review"));
    EXPECT_FALSE(app::guestMayOpen("L12-u2"));
    // Begins like a first unit, but the 1 must end the id.
    EXPECT_FALSE(app::guestMayOpen("L12-u11"));
}

} // namespace
