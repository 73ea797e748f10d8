/*
 * Checks how a typing speed and accuracy become a level, and how a catalog picks the next unit to
 * study. Placement::level gives a level name; nextUnit can start from one and rotates through the
 * lessons, skipping done units, while unitAfter steps forward without wrapping.
 */
#include "KQContent/Placement.h"
#include "KQContent/Catalog.h"

#include <gtest/gtest.h>

using namespace kqcontent;

namespace {

// Speed picks the level, with each threshold belonging to the higher one: 14 gives A1, 15 gives
// A2. Accuracy under 80 then lowers it by one, so 55 wpm at 79% is C1, but never below A1.
TEST(Placement, LevelFromSpeedAndAccuracy) {
    struct Case {
        qint64 wpm, accuracy;
        const char *level;
    } cases[] = {
        {14, 100, "A1"}, {15, 100, "A2"}, {24, 100, "A2"},  {25, 100, "B1"}, {35, 100, "B2"},
        {54, 100, "C1"}, {55, 100, "C2"}, {400, 100, "C2"}, {-5, 100, "A1"}, {55, 79, "C1"},
        {55, 80, "C2"},  {10, 0, "A1"},   {15, 79, "A1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Placement::level(c.wpm, c.accuracy), QString(c.level))
            << c.wpm << " wpm, " << c.accuracy << "%";
    EXPECT_EQ(Placement::levels(), (QStringList{"A1", "A2", "B1", "B2", "C1", "C2"}));
}

// Uses the id as the title too, and gives each unit its id as title.
Catalog::LessonInfo lesson(const char *id, const char *level, QStringList units) {
    Catalog::LessonInfo l{id, level, id, {}};
    for (const auto &u : units)
        l.units.push_back({u, u, 1});
    return l;
}

Catalog sample() {
    return {1,
            {"c", "en", "c"},
            {lesson("L0", "A1", {}), lesson("L1", "A1", {"u1", "u2"}), lesson("L2", "A2", {"u3"}),
             lesson("L3", "B1", {"u4"})}};
}

// The search starts at the first lesson of the level that has units, then wraps: from A2 with u3
// and u4 done it comes round to u1. A level not in the catalog, or in another letter case, starts
// at the beginning.
TEST(Placement, NextUnitRotatesFromTheStartLevel) {
    struct Case {
        std::optional<QString> from;
        QSet<QString> done;
        const char *expected; // unit id, or nullptr for nothing
    } cases[] = {
        {std::nullopt, {}, "u1"},
        {QString("A2"), {"u3"}, "u4"},
        {QString("A2"), {"u3", "u4"}, "u1"},
        {QString("A2"), {"u1", "u2", "u3", "u4"}, nullptr},
        {QString("b1"), {}, "u1"},
        {QString("C2"), {}, "u1"},
        {QString("A1"), {}, "u1"}, // L0 (A1) has no units: start at L1
        {QString("B1"), {"u4"}, "u1"},
    };
    const auto catalog = sample();
    for (const auto &c : cases) {
        const auto next = catalog.nextUnit(c.done, c.from);
        if (!c.expected) {
            EXPECT_FALSE(next);
            continue;
        }
        ASSERT_TRUE(next) << c.expected;
        EXPECT_EQ(next->unit.id, QString(c.expected));
    }
    EXPECT_FALSE(Catalog{}.nextUnit({}, std::nullopt));
}

TEST(Placement, NextUnitWhenTheLevelHasOnlyEmptyLessons) {
    Catalog catalog{
        1, {}, {lesson("L1", "A1", {"u1"}), lesson("L2", "B2", {}), lesson("L3", "B1", {"u4"})}};
    // The only B2 lesson is empty, so the search starts at the beginning with u1 and does not go
    // on to u4 in the next lesson.
    EXPECT_EQ(catalog.nextUnit({}, QString("B2"))->unit.id, "u1");
}

TEST(Placement, UnitAfterCrossesLessonsWithoutWrapping) {
    const auto catalog = sample();
    EXPECT_EQ(catalog.unitAfter("u1")->unit.id, "u2");
    const auto after = catalog.unitAfter("u2");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->unit.id, "u3");
    EXPECT_EQ(after->lesson.id, "L2");
    EXPECT_FALSE(catalog.unitAfter("u4"));
    EXPECT_FALSE(catalog.unitAfter("nope"));
}

TEST(Placement, DuplicateUnitIdsAnswerForTheFirst) {
    Catalog catalog{1, {}, {lesson("L1", "A1", {"x", "a"}), lesson("L2", "A2", {"x", "b"})}};
    EXPECT_EQ(catalog.unitAfter("x")->unit.id, "a");
    // Done units are matched by id alone, so x is skipped in L2 as well and b comes next.
    EXPECT_EQ(catalog.nextUnit({"x"}, QString("A2"))->unit.id, "b");
}

} // namespace
