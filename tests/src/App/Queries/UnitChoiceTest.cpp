/*
 * Checks how the next unit and the next batch of new items are chosen for a learner, along with
 * progress counts, the best round and the shown name. A learner fixture bundles saved data,
 * catalogs and an optional sample, and supplies two callbacks: which units may be opened and which
 * item references a unit has. New items are chosen by which references have been met, while the
 * next unit is chosen by a set of finished units. These can disagree, so the tests set them up
 * separately.
 */
#include "App/Queries/UnitChoice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace appqueries;
using apptypes::Attempt;
using apptypes::SaveData;
using apptypes::Skill;
using kqcontent::Catalog;

// Titles are derived from the ids, so an expected title can be read straight off the unit. The
// number in each pair is the item count the catalog claims, which matters when no references are
// known.
Catalog::LessonInfo lesson(const QString &id, const QString &level,
                           const std::vector<std::pair<QString, qint64>> &units) {
    Catalog::LessonInfo l;
    l.id = id;
    l.level = level;
    l.title = id + QStringLiteral(" title");
    for (const auto &[unit, count] : units)
        l.units.push_back({unit, unit + QStringLiteral(" title"), count});
    return l;
}

// Numbers start at 1: refsOf("a", 2) gives "c:a-1" and "c:a-2". Tests build the same strings by
// hand to mark items as met.
std::vector<std::string> refsOf(const std::string &unit, int n) {
    std::vector<std::string> refs;
    for (int i = 1; i <= n; ++i)
        refs.push_back("c:" + unit + "-" + std::to_string(i));
    return refs;
}

// A learner with a main catalog and unit references known for some units.
struct Learner {
    SaveData save;
    ItemTable items;
    SkillCatalogs catalogs;
    // Vocab uses this catalog when the per-skill table has no vocab entry; tests for other skills
    // fill that table.
    Catalog catalog;
    std::optional<kqcontent::SampleDatasetV2> sample;
    std::map<std::string, std::vector<std::string>> unitRefs;
    bool signedIn = true;

    // The catalog and the sample are passed as pointers into this object, so it must outlive the
    // result. An absent sample becomes a null pointer.
    StudyData data() const {
        return {save, items, catalogs, &catalog, sample ? &*sample : nullptr};
    }
    // A guest may open only ids ending in "-u1" or starting with "U03-". The callback reads
    // signedIn when it is called, and it must not outlive this object.
    MayOpen mayOpen() const {
        return [this](const std::string &id) {
            return signedIn || id.ends_with("-u1") || id.starts_with("U03-");
        };
    }
    // The skill is ignored. A unit that is not in the table gives an empty list, which makes the
    // catalog count apply.
    UnitRefsOf refs() const {
        return [this](const std::string &unit, Skill) {
            const auto it = unitRefs.find(unit);
            return it == unitRefs.end() ? std::vector<std::string>{} : it->second;
        };
    }
    void meet(const std::string &ref) { save.progress.memory[ref].n = 1; }
    std::optional<LearnNewTarget> target(Skill skill) const {
        return nextLearnNewTarget(data(), skill, mayOpen(), refs());
    }
};

TEST(NewItems, BatchSizeByPreferenceAndSkill) {
    struct Case {
        const char *name;
        int pref;
        Skill skill;
        int unseen;
        int batch;
    };
    // A preference of 0 or below means automatic: 3 for reading and listening, 5 for vocab. A
    // positive one is used as it is. The batch never exceeds what is left, so 8 with two unseen
    // items gives 2.
    const Case cases[] = {
        {"automatic reading", 0, Skill::reading, 7, 3},
        {"automatic vocab", 0, Skill::vocab, 7, 5},
        {"automatic listening", -1, Skill::listening, 7, 3},
        {"set to 8, two left", 8, Skill::vocab, 2, 2},
        {"set to 8, ten left", 8, Skill::writing, 10, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Learner s;
        s.save.prefs.newBatchSize = c.pref;
        s.catalogs.emplace(c.skill, Catalog{});
        // No references are registered, so the unseen number comes straight from this catalog
        // count.
        s.catalogs[c.skill].lessons.push_back(lesson("L1", "A1", {{"L1-u1", c.unseen}}));
        const auto t = s.target(c.skill);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->unseenCount, c.unseen);
        EXPECT_EQ(t->batchCount, c.batch);
    }
}

TEST(NewItems, PartlyMetUnitComesBeforeAnEarlierUntouchedOne) {
    Learner s;
    s.catalog.lessons.push_back(lesson("L1", "A1", {{"L1-u1", 6}, {"L1-u2", 10}}));
    s.unitRefs["L1-u1"] = refsOf("a", 6);
    s.unitRefs["L1-u2"] = refsOf("b", 10);
    for (int i = 1; i <= 4; ++i)
        s.meet("c:b-" + std::to_string(i));
    const auto t = s.target(Skill::vocab);
    ASSERT_TRUE(t);
    // The four numbers are seen 4, unseen 6, total 10 and batch 5, the automatic vocab size.
    EXPECT_EQ(*t, (LearnNewTarget{Skill::vocab, "L1 title", "L1-u2", "L1-u2 title", 4, 6, 10, 5}));

    // Without a started unit, the first untouched one; fully met units are passed over.
    s.save.progress.memory.clear();
    for (int i = 1; i <= 6; ++i)
        s.meet("c:a-" + std::to_string(i));
    s.save.manualMastery["c:b-1"] = 2; // a hand-set stage counts as met
    // All six items of L1-u1 are met, so it is passed over. L1-u2 has one met item, through the
    // hand-set stage alone.
    EXPECT_EQ(s.target(Skill::vocab)->unitID, "L1-u2");
    EXPECT_EQ(s.target(Skill::vocab)->seenCount, 1);
}

TEST(NewItems, UnitWithoutLocalReferencesUsesTheCatalogCount) {
    Learner s;
    s.catalog.lessons.push_back(lesson("L1", "A1", {{"L1-u1", 0}, {"L1-u2", 12}}));
    const auto t = s.target(Skill::vocab);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->unitID, "L1-u2"); // a unit with no items is skipped
    EXPECT_EQ(t->totalCount, 12);
    EXPECT_EQ(t->unseenCount, 12);
    EXPECT_EQ(t->seenCount, 0);
}

TEST(NewItems, GuestsAreNeverProposedLockedUnits) {
    Learner s;
    // From here on L1-u2 is closed to this learner, because its id does not end in "-u1".
    s.signedIn = false;
    s.catalog.lessons.push_back(lesson("L1", "A1", {{"L1-u1", 3}, {"L1-u2", 3}}));
    s.catalog.lessons.push_back(lesson("L2", "A2", {{"L2-u1", 3}}));
    s.unitRefs["L1-u1"] = refsOf("a", 3);
    s.unitRefs["L1-u2"] = refsOf("b", 3);
    s.meet("c:b-1"); // started, but locked
    for (int i = 1; i <= 3; ++i)
        s.meet("c:a-" + std::to_string(i));
    // L1-u1 is fully met and L1-u2 is locked although started, so the choice falls to the next
    // lesson.
    EXPECT_EQ(s.target(Skill::vocab)->unitID, "L2-u1");

    // nextUnit looks at this set and not at the met items, so L1-u1 has to be listed here to be
    // skipped.
    const std::set<std::string> done{"vocab:L1-u1"};
    const auto next = nextUnit(s.data(), Skill::vocab, done, s.mayOpen());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->unit.id, QStringLiteral("L2-u1"));
    const std::set<std::string> allDone{"vocab:L1-u1", "vocab:L2-u1"};
    // L1-u2 is still unfinished, but a locked unit does not count as a next one, so nothing is
    // returned.
    EXPECT_FALSE(nextUnit(s.data(), Skill::vocab, allDone, s.mayOpen()));
}

TEST(NewItems, PlacementLevelRotatesVocabLessons) {
    Learner s;
    s.catalog.lessons.push_back(lesson("L1", "A1", {{"L1-u1", 3}}));
    s.catalog.lessons.push_back(lesson("L2", "B1", {{"L2-u1", 3}}));
    s.save.progress.startLevel = "B1";
    // The level B1 moves the second lesson ahead of the first, for new items and for the next unit
    // alike.
    EXPECT_EQ(s.target(Skill::vocab)->unitID, "L2-u1");
    EXPECT_EQ(nextUnit(s.data(), Skill::vocab, {}, s.mayOpen())->unit.id, QStringLiteral("L2-u1"));
    // Grammar and writing ignore the placement level.
    s.catalogs.emplace(Skill::writing, s.catalog);
    // The writing catalog is a copy of the main one, so a different answer can come only from the
    // skill.
    EXPECT_EQ(s.target(Skill::writing)->unitID, "L1-u1");
    EXPECT_EQ(nextUnit(s.data(), Skill::writing, {}, s.mayOpen())->unit.id,
              QStringLiteral("L1-u1"));
    // Reading follows the level for the next unit but not for new items.
    s.catalogs.emplace(Skill::reading, s.catalog);
    EXPECT_EQ(s.target(Skill::reading)->unitID, "L1-u1");
    EXPECT_EQ(nextUnit(s.data(), Skill::reading, {}, s.mayOpen())->unit.id,
              QStringLiteral("L2-u1"));
}

TEST(NewItems, SampleUnitComesLastAndNeverForGrammar) {
    Learner s;
    s.sample.emplace();
    s.sample->unitTitle = "Sample";
    s.sample->unitTopic = "Town";
    kqcontent::VocabRichMeta v;
    v.ref = "u03:v:1";
    s.sample->vocabItems.push_back(v);
    s.catalog.lessons.push_back(lesson("L1", "A1", {{"L1-u1", 2}}));
    s.unitRefs["L1-u1"] = refsOf("a", 2);
    // This is the unit id under which the sample's vocab is looked up and returned.
    s.unitRefs["U03-v-u1"] = {"u03:v:1"};
    // Both catalog items are met, which leaves the sample as the only source of new items.
    s.meet("c:a-1");
    s.meet("c:a-2");
    const auto t = s.target(Skill::vocab);
    ASSERT_TRUE(t);
    // The unit title joins the sample's title and topic. With one item in total, the batch is cut
    // from 5 to 1.
    EXPECT_EQ(*t,
              (LearnNewTarget{Skill::vocab, "Sample", "U03-v-u1", "Sample · Town", 0, 1, 1, 1}));

    s.catalogs.emplace(Skill::grammar, s.catalog);
    // References exist for a grammar sample unit and the catalog unit is fully met, yet no target
    // may come back.
    s.unitRefs["U03-g-u1"] = {"g:1"};
    EXPECT_FALSE(s.target(Skill::grammar));
}

TEST(UnitProgressOf, SeenAndTotal) {
    SaveData save;
    save.progress.memory["c:1"].n = 2;
    save.progress.memory["c:2"].n = 0;
    save.manualMastery["c:3"] = 1;
    const std::vector<std::string> refs{"c:1", "c:2", "c:3", "c:4"};
    // "c:1" counts through its memory and "c:3" through its hand-set stage. An entry with n of 0
    // counts as unseen, just like the missing "c:4". The fallback total 99 is ignored because
    // references are known.
    EXPECT_EQ(unitProgress(save, refs, 99), (UnitProgress{2, 4}));
    // Without references the given total is used and nothing counts as seen.
    EXPECT_EQ(unitProgress(save, {}, 7), (UnitProgress{0, 7}));
    // The unseen references keep the order of the input list.
    EXPECT_EQ(unseenRefs(save, refs), (std::vector<std::string>{"c:2", "c:4"}));
}

TEST(BestAttempt, FastestFinishedEarliestOfEquals) {
    // The skill is left at its default, which the checks below rely on being vocab.
    const auto attempt = [](std::string id, std::string unit, int wpm, bool done) {
        Attempt a;
        a.id = std::move(id);
        a.unit = std::move(unit);
        a.wpm = wpm;
        a.done = done;
        return a;
    };
    const std::vector<Attempt> history{
        attempt("a", "L1-u1", 30, true), attempt("b", "L1-u1", 30, true),
        attempt("c", "L1-u1", 90, false), attempt("d", "L1-u2", 99, true)};
    // Round "c" is faster but unfinished, and "d" belongs to another unit. "a" and "b" tie at 30,
    // so the earlier one wins.
    EXPECT_EQ(best(history, "L1-u1", Skill::vocab)->id, "a");
    EXPECT_FALSE(best(history, "L1-u1", Skill::grammar));
    EXPECT_FALSE(best({}, "L1-u1", Skill::vocab));
}

TEST(DisplayNameOf, NicknameEmailOrGuest) {
    struct Case {
        const char *name;
        std::optional<std::string> nickname;
        std::optional<std::string> email;
        std::string shown;
    };
    // A nickname wins whenever it is set, even if empty; only an absent one lets the e-mail
    // address decide. The part before the @ is then shown, except for passkey-only accounts, which
    // get the guest name.
    const Case cases[] = {
        {"nickname wins", "Lan", "an@example.com", "Lan"},
        {"empty nickname still wins", "", "an@example.com", ""},
        {"e-mail before the @", std::nullopt, "an.nguyen@example.com", "an.nguyen"},
        {"e-mail without @", std::nullopt, "plain", "plain"},
        {"passkey-only account", std::nullopt, "x1@passkey.quenwick.invalid", "Guest"},
        {"guest", std::nullopt, std::nullopt, "Guest"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveData save;
        save.progress.nickname = c.nickname;
        // The name shown for guests comes from this preference, so the expected "Guest" depends on
        // it.
        save.prefs.guestName = "Guest";
        EXPECT_EQ(displayName(save, c.email), c.shown);
    }
}

} // namespace
