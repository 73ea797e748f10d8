/*
 * Checks how rounds, catalogs and the set of finished units are combined into statistics rows for
 * a unit list, for the lessons of one skill and for all skills. Rounds supply the tries, speed and
 * accuracy, while the catalog supplies the total and the done set supplies the finished units. The
 * two sources are independent, so a row may show finished units that have no round.
 */
#include "App/Queries/StatRows.h"

#include <map>

#include "QueryFixture.h"

namespace {

using namespace appqueries;
using apptypes::Attempt;
using apptypes::Skill;
using apptypes::StatRow;
using kqcontent::Catalog;

// The id stays unset because rows are built from the unit, skill and results alone.
Attempt attempt(const std::string &unit, Skill skill, int wpm, int acc, bool done = true) {
    Attempt a;
    a.unit = unit;
    a.skill = skill;
    a.wpm = wpm;
    a.acc = acc;
    a.done = done;
    return a;
}

// Each unit gets its id as its title too, and the same item count.
Catalog::LessonInfo lesson(const QString &id, const QString &title, const QStringList &units) {
    Catalog::LessonInfo l;
    l.id = id;
    l.title = title;
    for (const QString &u : units) {
        l.units.push_back({u, u, 5});
    }
    return l;
}

TEST(LessonIdOf, PartBeforeFirstU) {
    struct Case {
        const char *name;
        const char *unit;
        const char *lesson;
    };
    // The cut is made at the first "-u", so "a1-u1-u2" gives "a1" and not "a1-u1". Without a "-u"
    // the whole id is returned.
    const Case cases[] = {
        {"plain unit", "a1-food-u2", "a1-food"},
        {"first -u wins", "a1-u1-u2", "a1"},
        {"no -u", "a1-food", "a1-food"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lessonIdOf(c.unit), c.lesson);
    }
}

TEST(StatRows, StatRowCountsDoneUnitsOfItsSkillOnly) {
    const std::vector<Catalog::UnitInfo> units{
        {"l1-u1", "", 1}, {"l1-u2", "", 1}, {"l1-u3", "", 1}};
    // Keys have the form "skill:unit". The grammar entry must not count for vocab, which leaves 2
    // of 3 units done.
    const DoneSet done{"vocab:l1-u1", "grammar:l1-u2", "vocab:l1-u3"};
    const std::vector<Attempt> attempts{attempt("l1-u1", Skill::vocab, 30, 91),
                                        attempt("l1-u1", Skill::vocab, 0, 80, false)};
    const StatRow row = statRow("l1", "Lesson one", attempts, Skill::vocab, units, done);
    // Both rounds count as tries, even the unfinished one. The unmeasured speed 0 does not pull 30
    // down, and the accuracy (91 + 80) / 2 = 85.5 is cut to 85.
    EXPECT_EQ(row, (StatRow{"l1", "Lesson one", 2, 3, 2, 30, 85}));
}

TEST(StatRows, LessonStatsInCatalogOrderOnlyForLessonsWithRounds) {
    Catalog catalog;
    catalog.lessons = {lesson("b", "Bee", {"b-u1", "b-u2"}), lesson("a", "Ay", {"a-u1"}),
                       lesson("c", "Sea", {"c-u1"})};
    const DoneSet done{"grammar:a-u1", "grammar:b-u2"};
    // The round for "a" comes first here, yet "b" must be the first row because the catalog lists
    // it first. Lesson "b" has two grammar rounds, giving accuracy (70 + 60) / 2 = 65 and speed
    // 41. Lesson "c" gets no row, since its only round is vocab.
    const std::vector<Attempt> history{
        attempt("a-u1", Skill::grammar, 20, 90),
        attempt("b-u2", Skill::grammar, 41, 70),
        attempt("b-u1", Skill::grammar, 0, 60, false),
        attempt("x-u1", Skill::grammar, 99, 99), // lesson not in the catalog
        attempt("c-u1", Skill::vocab, 50, 50),   // another skill
    };
    const auto rows = lessonStats(history, Skill::grammar, &catalog, done);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (StatRow{"b", "Bee", 1, 2, 2, 41, 65}));
    EXPECT_EQ(rows[1], (StatRow{"a", "Ay", 1, 1, 1, 20, 90}));
    EXPECT_TRUE(lessonStats(history, Skill::grammar, nullptr, done).empty());
}

TEST(StatRows, SkillStatsAlwaysSevenRows) {
    Catalog vocab;
    vocab.lessons = {lesson("v1", "V1", {"v1-u1", "v1-u2"}), lesson("v2", "V2", {"v2-u1"})};
    Catalog empty;
    empty.lessons = {lesson("w1", "W1", {})};
    // Returns pointers to the local catalogs, so those must outlive the skillStats call. A null
    // pointer stands for a skill without a catalog.
    const CatalogOf catalogOf = [&](Skill s) -> const Catalog * {
        if (s == Skill::vocab) {
            return &vocab;
        }
        return s == Skill::writing ? &empty : nullptr;
    };
    const DoneSet done{"vocab:v1-u2", "vocab:v2-u1"};
    const std::vector<Attempt> history{attempt("v1-u1", Skill::vocab, 33, 77),
                                       attempt("s-u1", Skill::speaking, 0, 88)};
    const auto rows = skillStats(history, catalogOf, done);
    // Stops the test on a wrong size, because the rows are indexed up to 6 below.
    ASSERT_EQ(rows.size(), 7u);
    const char *order[] = {"vocab",     "grammar",  "writing", "reading",
                           "listening", "speaking", "prompt"};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(rows[i].id, order[i]);
        EXPECT_EQ(rows[i].title, Skill(Skill::allCases[i]).title());
    }
    // Total and done run over both lessons: 3 units, 2 of them done. Neither done unit has a
    // round, and the one try belongs to v1-u1, which is not done.
    EXPECT_EQ(rows[0], (StatRow{"vocab", Skill(Skill::vocab).title(), 2, 3, 1, 33, 77}));
    // This trace and the two after it stay active until the test ends, so a late failure prints
    // the earlier notes as well.
    SCOPED_TRACE("writing: catalog without units");
    EXPECT_EQ(rows[2].total, 0);
    EXPECT_EQ(rows[2].done, 0);
    SCOPED_TRACE("grammar: no rounds, no catalog");
    EXPECT_EQ(rows[1], (StatRow{"grammar", "Grammar", 0, 0, 0, 0, 0}));
    SCOPED_TRACE("speaking: unmeasured speed");
    // Speaking has no catalog here, yet its round still counts.
    EXPECT_EQ(rows[5].tries, 1);
    EXPECT_EQ(rows[5].wpm, 0);
    EXPECT_EQ(rows[5].acc, 88);
}

} // namespace
