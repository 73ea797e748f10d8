/*
 * Follows lesson packs from JSON text to the lesson documents made from them. A pack holds units,
 * a unit holds segments, item_from turns one segment into an item, and lesson_from_unit builds a
 * whole lesson from a chosen unit. The tests check defaults and refusals on reading, then the two
 * conversions, including the fallback reference and what happens with repeated or unknown unit
 * ids.
 */
#include "qw/lesson_pack.h"

#include <gtest/gtest.h>

namespace {

using qw::LessonPack;

// The keys q, sp and p are kept on the segment although the item written in ItemFromSegment has no
// place for them. Absent text fields become empty strings, while kind and ipa are optionals and
// stay unset.
TEST(LessonPack, ReadsDefaultsAndKeepsUnusedSegmentKeys) {
    auto pack = LessonPack::from_json(
        R"({"id":"p1","units":[{"id":"U1","segs":[{"en":"apple","q":"topic","sp":"A","p":3,
            "ipa":null,"marks":[[0,3]]}]}],"extra":1})");
    EXPECT_EQ(pack.id, "p1");
    EXPECT_EQ(pack.level, "");
    EXPECT_FALSE(pack.kind);
    ASSERT_EQ(pack.units.size(), 1u);
    EXPECT_EQ(pack.units[0].title, "");
    const auto &seg = pack.units[0].segs[0];
    EXPECT_EQ(seg.q, "topic");
    EXPECT_EQ(seg.sp, "A");
    EXPECT_EQ(seg.p, 3u);
    EXPECT_FALSE(seg.ipa);
    EXPECT_EQ(seg.marks, (std::vector<qw::LessonMark>{{0, 3}}));
}

TEST(LessonPack, UnreadablePacks) {
    // The limits of p are tested from both sides: -1 is negative and 4294967296 is 2 to the power
    // 32, one more than 32 unsigned bits hold. A null level is refused even though an absent one
    // reads as an empty string. A mark must be a pair, so one or three numbers fail.
    const char *cases[] = {
        R"({"units":[]})",                                          // no id
        R"({"id":"p"})",                                            // no units
        R"({"id":"p","units":[{"segs":[]}]})",                      // unit without id
        R"({"id":"p","units":[{"id":"u"}]})",                       // unit without segs
        R"({"id":"p","units":[{"id":"u","segs":[{"vi":"táo"}]}]})", // seg without en
        R"({"id":"p","units":[{"id":"u","segs":[{"en":"a","p":-1}]}]})",
        R"({"id":"p","units":[{"id":"u","segs":[{"en":"a","p":4294967296}]}]})",
        R"({"id":"p","units":[{"id":"u","segs":[{"en":"a","marks":[[1,2,3]]}]}]})",
        R"({"id":"p","units":[{"id":"u","segs":[{"en":"a","marks":[[1]]}]}]})",
        R"({"id":"p","units":[{"id":"u","segs":[{"en":"a","en":"b"}]}]})",
        R"({"id":"p","id":"q","units":[]})",
        R"({"id":"p","level":null,"units":[]})",
        R"({"id":"p","units":[{"id":"u","title":5,"segs":[]}]})",
        R"({"id":"p","units":[)",
    };
    for (const char *text : cases) {
        // Adds the pack text to any failure in this round of the loop, as the checks below do not
        // print it themselves.
        SCOPED_TRACE(text);
        try {
            LessonPack::from_json(text);
            ADD_FAILURE() << "read";
        } catch (const qw::CoreError &e) {
            EXPECT_EQ(e.kind(), qw::CoreError::Kind::Json);
        }
    }
}

TEST(LessonPack, ItemFromSegment) {
    // With no ref of its own, a segment gets one made of "en:" and its English text, so "apple"
    // becomes "en:apple".
    LessonPack::Seg bare;
    bare.en = "apple";
    qw::Item a = qw::item_from(bare);
    EXPECT_EQ(a.itemRef, "en:apple");
    EXPECT_EQ(a.en, "apple");
    EXPECT_EQ(a.vi, "");
    EXPECT_FALSE(a.ipa || a.image || a.marks);

    auto pack = LessonPack::from_json(
        R"({"id":"p","units":[{"id":"U1","segs":[{"ref":"U1-7","en":"pear","vi":"lê","p":7,
            "ipa":"/peə/","image":"pear.png","marks":[[0,4]]}]}]})");
    qw::Item b = qw::item_from(pack.units[0].segs[0]);
    // Writing the item inside a small document checks all of its fields at once. The segment's own
    // ref "U1-7" is used unchanged, and p does not appear.
    EXPECT_EQ(qw::write_lesson_document({"k", "s", {b}, {}}),
              R"({"lessonKey":"k","skill":"s","items":[{"itemRef":"U1-7","en":"pear","vi":"lê",)"
              R"("ipa":"/peə/","image":"pear.png","marks":[[0,4]]}],"quizPool":[]})");
}

TEST(LessonPack, LessonFromUnit) {
    // The id "B" is given twice on purpose, to show which of the two units is chosen.
    auto pack = LessonPack::from_json(R"({"id":"p","units":[
        {"id":"A","segs":[{"en":"a1"}]},
        {"id":"B","segs":[{"en":"b1"},{"en":"b2"}]},
        {"id":"C","segs":[{"en":"c1"}]},
        {"id":"B","segs":[{"en":"second B"}]}]})");
    auto doc = qw::lesson_from_unit(pack, "B", "vocab");
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->lessonKey, "B");
    EXPECT_EQ(doc->skill, "vocab");
    std::vector<std::string> items, pool;
    for (const auto &i : doc->items)
        items.push_back(i.en);
    for (const auto &i : doc->quizPool)
        pool.push_back(i.en);
    // Items come from the first unit "B" only, but the quiz pool gathers the segments of all units
    // in pack order, the second "B" included.
    EXPECT_EQ(items, (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(pool, (std::vector<std::string>{"a1", "b1", "b2", "c1", "second B"}));
    // An unknown id gives an empty result instead of an error, and ids are case-sensitive, so "b"
    // does not find "B".
    EXPECT_FALSE(qw::lesson_from_unit(pack, "D", "vocab"));
    EXPECT_FALSE(qw::lesson_from_unit(pack, "b", "vocab"));
}

} // namespace
