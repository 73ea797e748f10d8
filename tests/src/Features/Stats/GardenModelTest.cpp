/*
 * Checks how a saved state and an item table become the garden: which refs appear, at which stage,
 * in which order, and what the detail panel says of the chosen one. Tests fill the table with
 * item() and the records with remember() or manualMastery, then read the outcome from
 * filteredItems(), often through refs(), or from gardenDetail(). The time is passed in as a
 * number, so whether a plant is due does not hang on the real clock. Two tests at the end need no
 * garden: the key that sets a stage by hand and the raw names of the sort modes.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include "Features/Stats/GardenModel.h"
#include "Localization/Localization.h"

namespace {

using namespace features::stats;

// Milliseconds since the Unix epoch, held as a double, which keeps whole numbers of this size
// exact.
constexpr double kNow = 1'750'000'000'000.0;
constexpr double kDay = 86'400'000.0;

// A garden over a hand-made saved state and item table; no catalogs, no sample.
struct Garden : ::testing::Test {
    apptypes::SaveData save;
    appqueries::ItemTable items;
    appqueries::SkillCatalogs catalogs;

    appqueries::StudyData data() const { return {save, items, catalogs, nullptr, nullptr}; }

    void item(const std::string &ref, const char *en, const char *vi = "nghĩa") {
        kqcontent::LessonPack::Item i;
        i.ref = QString::fromStdString(ref);
        i.en = QString::fromUtf8(en);
        i.vi = QString::fromUtf8(vi);
        items[ref] = i;
    }
    // Writes a study record for the ref and returns a reference to the stored one, so a caller can
    // go on to set fields such as intervalDays or nextAt. Without a stage set by hand, m shows as
    // stage m + 1: m = 0 gives stage 1 and m = 2 gives stage 3. A second call for the same ref
    // overwrites these fields and leaves the others.
    kqtyping::Stat &remember(const std::string &ref, int m, double d, double lastSeen = kNow) {
        kqtyping::Stat &s = save.progress.memory[ref];
        s.n = 3;
        s.m = m;
        s.d = d;
        kqtyping::Seen seen;
        seen.at = lastSeen;
        // The record's history becomes this single sighting, so lastSeen is the only time it
        // knows.
        s.h = {seen};
        return s;
    }
    // Reduces the vocab list at kNow to its refs, so that a test can compare the whole order at
    // once; a filter of nullopt lets every stage through.
    std::vector<std::string> refs(std::optional<int> filter, SortMode mode,
                                  const std::vector<std::string> &sample = {}) const {
        std::vector<std::string> out;
        for (const GardenItem &i : filteredItems(data(), Skill::vocab, filter, mode, kNow, sample))
            out.push_back(i.ref());
        return out;
    }
};

TEST_F(Garden, NothingRememberedShowsNothing) {
    // Being in the item table is not enough to be listed: a plant needs a record, a stage set by
    // hand or a place in the sample.
    item("c:apple", "apple");
    EXPECT_TRUE(refs(std::nullopt, SortMode::weakFirst).empty());
    const GardenViewModel vm = buildGardenViewModel(data(), Skill::vocab, std::nullopt,
                                                    SortMode::weakFirst, std::nullopt, kNow, {});
    EXPECT_FALSE(vm.active);
    EXPECT_TRUE(vm.detail.empty);
    EXPECT_EQ(vm.detail.emptyText, "Chọn một cây để xem lịch sử mức thuộc.");
}

TEST_F(Garden, CandidatesAreKnownItemsOfTheSkill) {
    item("c:apple", "apple");
    item("c:pear", "pear");
    item("g:tense", "tense");
    item("c:plum", "plum");
    remember("c:apple", 1, 0.2);
    remember("g:tense", 1, 0.2);      // another skill
    remember("c:unloaded", 1, 0.2);   // its lesson is not loaded
    remember("w:apple", 1, 0.9);      // a word record
    save.manualMastery["c:pear"] = 4; // set by hand, never met
    save.manualMastery["w:pear"] = 2; // taken in, but has no skill
    // The sample unit shows unstudied items at level 0.
    const auto all = filteredItems(data(), Skill::vocab, std::nullopt, SortMode::weakFirst, kNow,
                                   {"c:plum", "c:apple"});
    // Three of the refs pass. c:plum comes from the sample alone and has level 0; c:apple is in
    // the sample and in the records, is listed once and keeps its level 2; c:pear takes level 4
    // from the hand-set stage and, with no record, difficulty 0.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].ref(), "c:plum");
    EXPECT_EQ(all[0].level, 0);
    EXPECT_EQ(all[1].ref(), "c:apple");
    EXPECT_EQ(all[1].level, 2);
    EXPECT_EQ(all[2].ref(), "c:pear");
    EXPECT_EQ(all[2].level, 4);
    EXPECT_EQ(all[2].difficulty, 0);
}

TEST_F(Garden, StageFilterKeepsOneStage) {
    item("c:a", "a");
    item("c:b", "b");
    remember("c:a", 0, 0.1); // stage 1
    remember("c:b", 2, 0.1); // stage 3
    EXPECT_EQ(refs(3, SortMode::weakFirst), (std::vector<std::string>{"c:b"}));
    // A stage without plants gives an empty list, not the unfiltered one.
    EXPECT_TRUE(refs(5, SortMode::weakFirst).empty());
    EXPECT_EQ(refs(std::nullopt, SortMode::weakFirst).size(), 2u);
}

TEST_F(Garden, SortOrders) {
    item("c:zeta", "zeta");
    item("c:alpha", "alpha");
    item("c:Beta", "Beta");
    item("c:due", "due");
    remember("c:zeta", 0, 0.2);                 // stage 1
    remember("c:alpha", 0, 0.7);                // stage 1, harder
    remember("c:Beta", 3, 0.1);                 // stage 4
    // Due through its last sighting five days back, with no nextAt set here; the others were seen
    // at kNow.
    remember("c:due", 2, 0.1, kNow - 5 * kDay); // stage 3, due
    // Lower stages come first, and within stage 1 the greater difficulty leads: 0.7 for c:alpha
    // before 0.2 for c:zeta.
    EXPECT_EQ(refs(std::nullopt, SortMode::weakFirst),
              (std::vector<std::string>{"c:alpha", "c:zeta", "c:due", "c:Beta"}));
    // Being due outranks the stage, so c:due at stage 3 passes both plants of stage 1.
    EXPECT_EQ(refs(std::nullopt, SortMode::dueFirst),
              (std::vector<std::string>{"c:due", "c:alpha", "c:zeta", "c:Beta"}));
    // Letter case does not count: Beta stands between alpha and due.
    EXPECT_EQ(refs(std::nullopt, SortMode::alpha),
              (std::vector<std::string>{"c:alpha", "c:Beta", "c:due", "c:zeta"}));
}

// Difficulties of any sign and size order the weak-first list; 0 and -0 are one difficulty, so
// the title decides between them.
TEST_F(Garden, WeakFirstOrdersEveryDifficulty) {
    // The plants all get stage 1 below, which leaves difficulty and then title to decide. The
    // titles run against the expected order, h, g, z, t, a, b, n, so a sort by title alone fails.
    // 0.0 and -0.0 compare equal but differ in their sign bit, so a sort key taken from the raw
    // bits would part them.
    const struct {
        const char *ref;
        const char *title;
        double d;
    } plants[] = {
        {"c:neg", "n", -0.5},  {"c:zeroB", "b", 0.0},  {"c:huge", "h", 1e300},
        {"c:tiny", "t", 1e-9}, {"c:zeroA", "a", -0.0}, {"c:big", "g", 2.5},
        {"c:mid", "z", 0.1},
    };
    for (const auto &p : plants) {
        item(p.ref, p.title);
        remember(p.ref, 0, p.d);
    }
    EXPECT_EQ(refs(std::nullopt, SortMode::weakFirst),
              (std::vector<std::string>{"c:huge", "c:big", "c:mid", "c:tiny", "c:zeroA", "c:zeroB",
                                        "c:neg"}));
}

TEST_F(Garden, AlphaFollowsTheLanguageNotCodePoints) {
    // By code point these would run Zoo, an, b, Ân, ăn: capitals before small letters and accented
    // letters last. In the language's order the three forms of "an" stay together ahead of b.
    for (const char *title : {"Zoo", "ăn", "an", "Ân", "b"}) {
        const std::string ref = std::string("c:") + title;
        item(ref, title);
        remember(ref, 0, 0.1);
    }
    std::vector<QString> titles;
    for (const GardenItem &i :
         filteredItems(data(), Skill::vocab, std::nullopt, SortMode::alpha, kNow, {}))
        titles.push_back(i.title());
    ASSERT_EQ(titles.size(), 5u);
    EXPECT_EQ(titles.front(), "an");
    EXPECT_EQ(titles[3], "b");
    EXPECT_EQ(titles.back(), "Zoo");
}

TEST_F(Garden, NanDifficultyKeepsTheSortSound) {
    // Any comparison with NaN is false, so a plain less-than on difficulty would make NaN
    // equivalent to every number, which breaks the ordering std::sort relies on. Every third plant
    // gets NaN; the rest get i / 200, and the greatest of these is 0.995 for c:199.
    for (int i = 0; i < 200; ++i) {
        const std::string ref = "c:" + std::to_string(i);
        item(ref, ref.c_str());
        remember(ref, 0, i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : i / 200.0);
    }
    const auto sorted = refs(std::nullopt, SortMode::weakFirst);
    ASSERT_EQ(sorted.size(), 200u);
    EXPECT_EQ(sorted.front(), "c:199");
    // Every NaN comes after every number.
    const auto firstNan = std::find(sorted.begin(), sorted.end(), "c:0");
    // c:0 has the lowest title of the NaN plants, so the walk from it covers the tail of the list.
    // Dropping the two characters of "c:" leaves the number, and a multiple of 3 marks a NaN
    // plant.
    for (auto it = firstNan; it != sorted.end(); ++it)
        EXPECT_EQ(std::stoi(it->substr(2)) % 3, 0) << *it;
}

TEST_F(Garden, ActiveItemIsTheSelectionWhileListed) {
    item("c:a", "a");
    item("c:b", "b");
    remember("c:a", 0, 0.5);
    remember("c:b", 2, 0.1);
    const auto items =
        filteredItems(data(), Skill::vocab, std::nullopt, SortMode::weakFirst, kNow, {});
    EXPECT_EQ(activeRef(items, std::string("c:b")), "c:b");
    // A selection that is no longer listed gives way to the first item, here c:a because stage 1
    // sorts before stage 3; only an empty list has no active item.
    EXPECT_EQ(activeRef(items, std::string("c:gone")), "c:a");
    EXPECT_EQ(activeRef(items, std::nullopt), "c:a");
    EXPECT_EQ(activeRef({}, std::string("c:b")), std::nullopt);
}

TEST_F(Garden, DetailPanel) {
    item("c:apple", "apple", "táo");
    kqtyping::Stat &s = remember("c:apple", 2, 0.3);
    s.intervalDays = 2;
    // Seven entries, newest first and a day apart, one more than the panel shows. Only the first
    // is marked as set by hand: its reason is shown as it stands, while the others get their "2 →
    // 3 · " put in front.
    for (int i = 0; i < 7; ++i)
        save.masteryHistory["c:apple"].push_back({"id" + std::to_string(i),
                                                  masteryv2::Date::fromUnixMs(kNow - i * kDay), 2,
                                                  3, "gõ đúng", i == 0});
    save.masteryHistory["c:apple"][0].reason = "Bạn sửa 2 → 3 bằng Alt+3";
    const GardenDetail d = gardenDetail(data(), std::string("c:apple"));
    EXPECT_FALSE(d.empty);
    EXPECT_EQ(d.en, "apple");
    EXPECT_EQ(d.vi, "táo");
    EXPECT_EQ(d.stage, 3);
    EXPECT_EQ(d.stageText, "Mức 3 · Cây non");
    EXPECT_EQ(d.nextReviewText, "· ôn sau 2 ngày");
    ASSERT_EQ(d.history.size(), 6u);
    EXPECT_TRUE(d.history[0].manual);
    EXPECT_EQ(d.history[0].text, "Bạn sửa 2 → 3 bằng Alt+3");
    EXPECT_EQ(d.history[1].text, "2 → 3 · gõ đúng");
    // The expected day is worked out in the local zone, so the check does not depend on where the
    // test runs.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(kNow - kDay));
    EXPECT_EQ(d.history[1].date, at.toString("dd/MM").toStdString());
    EXPECT_TRUE(d.manualButtons);
    save.prefs.allowManualMastery = false;
    EXPECT_FALSE(gardenDetail(data(), std::string("c:apple")).manualButtons);
    EXPECT_TRUE(gardenDetail(data(), std::string("c:unloaded")).empty);
}

TEST_F(Garden, NextReviewOfStagesWithoutARecord) {
    item("c:top", "top");
    item("c:seed", "seed");
    item("c:new", "new", "");
    // With no record to give an interval, the review text follows from the hand-set stage: nine
    // days for stage 5, tomorrow for stage 1.
    save.manualMastery["c:top"] = 5;
    save.manualMastery["c:seed"] = 1;
    const struct {
        const char *ref;
        std::string stageText;
        std::string nextReviewText;
    } cases[] = {
        {"c:top", "Mức 5 · Ra quả", "· ôn sau 9 ngày"},
        {"c:seed", "Mức 1 · Hạt", "· ôn ngày mai"},
        // Never met: nothing is planned for it.
        {"c:new", "Chưa gặp", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ref);
        const GardenDetail d = gardenDetail(data(), std::string(c.ref));
        EXPECT_EQ(d.stageText, c.stageText);
        EXPECT_EQ(d.nextReviewText, c.nextReviewText);
    }
    const GardenDetail fresh = gardenDetail(data(), std::string("c:new"));
    EXPECT_TRUE(fresh.vi.empty());
    EXPECT_TRUE(fresh.history.empty());
    EXPECT_EQ(fresh.historyEmptyText, "Chưa có lịch sử gõ cho cụm này.");
}

// Plants read once serve every skill, filter and order as a fresh reading does; whether an item
// is due follows the time of each call.
TEST_F(Garden, KeptPlantsServeEveryChoiceAndFollowTheClock) {
    item("c:a", "apple");
    item("c:b", "Banana");
    item("c:c", "cherry");
    item("g:t", "tense");
    item("c:s", "sample");
    remember("c:a", 0, 0.4);
    // c:b falls due a day after kNow and c:c was due a day before it. Both are at stage 3, so the
    // calls with filter 3 below see exactly these two.
    remember("c:b", 2, 0.4).nextAt = kNow + kDay;
    remember("c:c", 2, 0.9).nextAt = kNow - kDay;
    remember("g:t", 1, 0.1);
    save.manualMastery["c:b"] = 3;
    const std::vector<std::string> sample{"c:s", "c:a"};
    // Made once, before the loops, and used for every list called kept, while each fresh list
    // reads the data again.
    const GardenPlants plants(data(), GardenIndex::make(data()));
    for (Skill skill : {Skill(Skill::vocab), Skill(Skill::grammar)})
        for (std::optional<int> filter : {std::optional<int>(), std::optional<int>(3)})
            for (SortMode mode : kSortModes) {
                SCOPED_TRACE(std::string(skill.rawValue()) + " " + std::string(rawValue(mode)) +
                             " " + std::to_string(filter.value_or(0)));
                const GardenList kept = filteredItems(plants, skill, filter, mode, kNow, sample);
                const GardenList fresh = filteredItems(data(), skill, filter, mode, kNow, sample);
                ASSERT_EQ(kept.size(), fresh.size());
                for (std::size_t i = 0; i < kept.size(); ++i) {
                    EXPECT_EQ(kept[i].ref(), fresh[i].ref());
                    EXPECT_EQ(kept[i].level, fresh[i].level);
                    EXPECT_EQ(kept[i].isDue, fresh[i].isDue);
                    EXPECT_EQ(kept[i].difficulty, fresh[i].difficulty);
                }
            }
    auto dueFirst = [&](double now) {
        std::vector<std::string> out;
        for (const GardenItem &i :
             filteredItems(plants, Skill::vocab, 3, SortMode::dueFirst, now, {}))
            out.push_back(i.ref() + (i.isDue ? " due" : ""));
        return out;
    };
    EXPECT_EQ(dueFirst(kNow), (std::vector<std::string>{"c:c due", "c:b"}));
    // Two days on, both are due. c:c is the harder one, yet c:b leads: dueFirst does not rank due
    // plants of one stage by difficulty as weakFirst does.
    EXPECT_EQ(dueFirst(kNow + 2 * kDay), (std::vector<std::string>{"c:b due", "c:c due"}));
}

// A list refers to the texts of the items it was made from, and keeps them while it lives.
TEST_F(Garden, ListsKeepTheirTextsAfterTheItemsChange) {
    item("c:a", "apple", "táo");
    remember("c:a", 1, 0.2);
    const GardenList list =
        filteredItems(data(), Skill::vocab, std::nullopt, SortMode::alpha, kNow, {});
    // Destroys the table's strings while the list is alive, then puts another title under the same
    // ref; a list that merely pointed into the table would read freed or changed text.
    items.clear();
    item("c:a", "changed");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ref(), "c:a");
    EXPECT_EQ(list[0].title(), "apple");
    EXPECT_EQ(list[0].meaning(), "táo");
}

TEST(ManualStageKey, AltWithADigitOneToFive) {
    struct Case {
        const char *name;
        int key;
        bool alt;
        bool active;
        bool allowed;
        std::optional<int> stage;
    };
    // Each of the last three rows takes the accepted Alt+3 and turns off one condition; 6 and 0
    // lie just outside the range of stages.
    const Case cases[] = {
        {"Alt+3", Qt::Key_3, true, true, true, 3},
        {"Alt+1", Qt::Key_1, true, true, true, 1},
        {"Alt+5", Qt::Key_5, true, true, true, 5},
        {"Alt+6", Qt::Key_6, true, true, true, std::nullopt},
        {"Alt+0", Qt::Key_0, true, true, true, std::nullopt},
        {"without Alt", Qt::Key_3, false, true, true, std::nullopt},
        {"no active item", Qt::Key_3, true, false, true, std::nullopt},
        {"hand-set stages off", Qt::Key_3, true, true, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manualStageKey(c.key, c.alt, c.active, c.allowed), c.stage);
    }
}

TEST(SortMode, RawValuesAndLabels) {
    // Each mode must survive the trip to its raw name and back; a name that belongs to no mode
    // gives nullopt rather than a default.
    for (SortMode mode : kSortModes)
        EXPECT_EQ(sortModeFromRaw(rawValue(mode)), mode);
    EXPECT_EQ(sortModeFromRaw("alphabetical"), std::nullopt);
    EXPECT_EQ(label(SortMode::alpha), "A\u2013Z");
    EXPECT_EQ(label(SortMode::dueFirst), "Tới hạn");
}

} // namespace
