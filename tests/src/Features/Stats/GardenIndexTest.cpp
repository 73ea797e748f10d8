/*
 * Checks an index of the item table kept in ref order: its forward search, its exact lookup, and
 * the skill and title rank each entry carries. The tests fill the table through item() first and
 * build the index from data() afterwards, because an index stands for the table as it was when
 * read. One test measures the search against std::lower_bound, the other looks up single entries
 * by ref.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Features/Stats/GardenIndex.h"

namespace {

using features::stats::GardenIndex;

struct GardenIndexTest : ::testing::Test {
    apptypes::SaveData save;
    appqueries::ItemTable items;
    appqueries::SkillCatalogs catalogs;

    appqueries::StudyData data() const { return {save, items, catalogs, nullptr, nullptr}; }
    void item(const std::string &ref, const char *en) {
        kqcontent::LessonPack::Item i;
        i.ref = QString::fromStdString(ref);
        i.en = QString::fromUtf8(en);
        items[ref] = i;
    }
};

// The search from any starting point finds what a binary search over the whole table finds,
// for refs before, between, on and after the known ones.
TEST_F(GardenIndexTest, SearchFromAnyPointFindsTheFirstNotLess) {
    for (int i = 0; i < 300; i += 3)
        item("c:" + std::to_string(1000 + i), "x");
    const GardenIndex index(data());
    std::vector<std::string> refs;
    for (const auto &e : index.entries())
        refs.push_back(e.ref);
    for (int i = -2; i < 303; ++i) {
        const std::string ref = "c:" + std::to_string(1000 + i);
        const auto expected =
            std::size_t(std::lower_bound(refs.begin(), refs.end(), ref) - refs.begin());
        // Starting points stop at the expected position: for c:1050 the 17 refs c:1000 to c:1048
        // are less, so the search begins at 0, 7 and 14 and must reach 17 each time.
        for (std::size_t from = 0; from <= expected; from += 7)
            ASSERT_EQ(index.lowerBound(ref, from), expected) << ref << " from " << from;
        const GardenIndex::Entry *found = index.find(ref);
        EXPECT_EQ(found != nullptr, i >= 0 && i < 300 && i % 3 == 0) << ref;
        if (found) {
            EXPECT_EQ(found->ref, ref);
        }
    }
    // The search does not step back: c:0 sorts ahead of every entry, yet a search begun at the end
    // stays there.
    EXPECT_EQ(index.lowerBound("c:0", refs.size()), refs.size());
    EXPECT_EQ(index.find("z"), nullptr);
}

TEST_F(GardenIndexTest, EntriesCarryTheSkillAndThePlainRankOfTheTitle) {
    item("c:b", "beta");
    item("c:a", "Zeta");
    item("c:c", "beta");
    item("g:x", "alpha");
    item("w:word", "word");
    const GardenIndex index(data());
    ASSERT_EQ(index.entries().size(), 5u);
    // The result of find() is dereferenced unchecked, so ask only for refs added above.
    auto entry = [&](const char *ref) { return *index.find(ref); };
    EXPECT_EQ(entry("c:a").skill, apptypes::Skill::vocab);
    EXPECT_EQ(entry("g:x").skill, apptypes::Skill::grammar);
    EXPECT_EQ(entry("w:word").skill, std::nullopt);
    // Code-unit order: capitals first; equal titles share a rank.
    EXPECT_LT(entry("c:a").plainRank, entry("g:x").plainRank);
    EXPECT_LT(entry("g:x").plainRank, entry("c:b").plainRank);
    EXPECT_EQ(entry("c:b").plainRank, entry("c:c").plainRank);
    EXPECT_LT(entry("c:b").plainRank, entry("w:word").plainRank);
    EXPECT_TRUE(index.madeFrom(items));
    item("c:d", "delta");
    EXPECT_FALSE(index.madeFrom(items));
}

} // namespace
