/*
 * Checks the bridge that turns lessons, saved statistics and preferences into the JSON texts the
 * core works with, and reads memory back. A lesson becomes a document plus the order and segments
 * needed to map references back; memory is written with manual stages, read, and merged into what
 * was saved. The remaining tests pin the overrides document, the seed hash and the hint mapping.
 * Most expected texts are parsed before comparison, so key order matters only where strings are
 * compared directly.
 */
#include "Study/CoreBridge.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace cb = study::CoreBridge;
using kqtyping::Lesson;
using kqtyping::Seg;
using kqtyping::Stat;
using nlohmann::json;

namespace {

Seg seg(std::string en, std::optional<std::string> ref = std::nullopt) {
    Seg s;
    s.en = std::move(en);
    s.ref = std::move(ref);
    return s;
}

// Puts each segment in a paragraph of its own, so the positions in generated references run across
// paragraphs.
Lesson lesson(std::string key, std::vector<Seg> segs) {
    Lesson l;
    l.key = std::move(key);
    for (auto &s : segs)
        l.paras.push_back({std::move(s)});
    return l;
}

Stat stat(std::int64_t n, std::int64_t m) {
    Stat s;
    s.n = n;
    s.m = m;
    s.d = 0.25;
    // One sighting: at 1000, hint 1, no errors, not skipped, as the expected memory texts below
    // spell out.
    s.h = {kqtyping::Seen{1000, 1, 0, false}};
    return s;
}

} // namespace

TEST(CoreBridgeLesson, ReferencesAndDuplicates) {
    // Positions count skipped duplicates; the first occurrence of a reference wins.
    Lesson l = lesson("K", {seg("a"), seg("b", "K#0"), seg("c"), seg("d", "x"), seg("e", "x")});
    Seg poolSeg = seg("a");
    // The same segment is passed twice on purpose. The pool keeps both and numbers them pool#0 and
    // pool#1, unlike lesson items, where a repeated reference is dropped.
    auto r = cb::lessonJSON(l, "vocab", {poolSeg, poolSeg, seg("p", "own")});
    // "b" claims K#0, which "a" already has, and is skipped, yet "c" is still K#2 and not K#1.
    EXPECT_EQ(r.order, (std::vector<std::string>{"K#0", "K#2", "x"}));
    EXPECT_EQ(r.segs.at("K#0").en, "a");
    EXPECT_EQ(r.segs.at("x").en, "d");
    const json doc = json::parse(r.json);
    EXPECT_EQ(doc["lessonKey"], "K");
    EXPECT_EQ(doc["skill"], "vocab");
    // Indexing a const json array past its end is undefined, so the size is asserted first.
    ASSERT_EQ(doc["items"].size(), 3u);
    EXPECT_EQ(doc["items"][1]["itemRef"], "K#2");
    std::vector<std::string> pool;
    for (const auto &p : doc["quizPool"])
        pool.push_back(p["itemRef"]);
    EXPECT_EQ(pool, (std::vector<std::string>{"pool#0", "pool#1", "own"}));
}

TEST(CoreBridgeLesson, EmptyLessonAndOptionalKeys) {
    // Without segments both arrays are still written, as empty ones.
    const json empty = json::parse(cb::lessonJSON(lesson("E", {}), "vocab", {}).json);
    EXPECT_EQ(empty, json::parse(R"({"lessonKey":"E","skill":"vocab","items":[],"quizPool":[]})"));

    Seg full = seg("cat", "c");
    full.vi = "con mèo";
    full.ipa = "kæt";
    full.marks = std::vector<std::vector<std::int64_t>>{{0, 1}};
    const json doc = json::parse(cb::lessonJSON(lesson("L", {seg("dog"), full}), "x", {}).json);
    // A missing translation is written as an empty string, while missing ipa and marks leave their
    // keys out.
    EXPECT_EQ(doc["items"][0], json::parse(R"({"itemRef":"L#0","en":"dog","vi":""})"));
    EXPECT_EQ(
        doc["items"][1],
        json::parse(R"({"itemRef":"c","en":"cat","vi":"con mèo","ipa":"kæt","marks":[[0,1]]})"));
}

TEST(CoreBridgeLesson, MarksKeepOnlyNonNegativePairs) {
    struct Case {
        std::vector<std::vector<std::int64_t>> marks;
        std::vector<std::vector<std::int64_t>> kept;
    };
    // A mark survives only with exactly two numbers, neither negative; {0, 0} is kept. An empty
    // list stays an empty array and does not drop the key.
    const std::vector<Case> cases = {
        {{{0, 2}, {3, 5}}, {{0, 2}, {3, 5}}},
        {{{0}, {1, 2, 3}, {}, {4, 6}}, {{4, 6}}},
        {{{-1, 2}, {2, -3}, {0, 0}}, {{0, 0}}},
        {{}, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        Seg s = seg("word");
        s.marks = c.marks;
        // The filter is checked on the item itself and again in the document built from it.
        EXPECT_EQ(cb::item(s, "r").marks, c.kept);
        const json doc = json::parse(cb::lessonJSON(lesson("L", {s}), "v", {}).json);
        EXPECT_EQ(doc["items"][0]["marks"], json(c.kept));
    }
}

TEST(CoreBridgeLesson, UnwritableTextGivesEmptyDocument) {
    // The byte FF never occurs in valid UTF-8, so the text cannot be written as JSON. Only the
    // document falls back to "{}"; the order is still filled in.
    auto r = cb::lessonJSON(lesson("L", {seg("bad \xff text")}), "vocab", {});
    EXPECT_EQ(r.json, "{}");
    EXPECT_EQ(r.order, (std::vector<std::string>{"L#0"}));
}

TEST(CoreBridgeMemory, WritesRecordsAndManualStages) {
    const std::map<std::string, Stat> mem = {{"a", stat(3, 2)}, {"b", stat(1, 0)}};
    struct Case {
        std::map<std::string, int> manual;
        std::optional<std::set<std::string>> only;
        std::string expected;
    };
    // Left without its closing brace so that a case can end the record or append a manual stage
    // first.
    const std::string a =
        R"("a":{"d":0.25,"h":[{"at":1000.0,"errs":0,"hint":1,"skipped":false}],"m":2,"n":3)";
    const std::string b =
        R"("b":{"d":0.25,"h":[{"at":1000.0,"errs":0,"hint":1,"skipped":false}],"m":0,"n":1)";
    // An empty set writes nothing, while no set writes everything. Manual stages are clamped: 7
    // becomes 5 and 0 becomes 1. A key with only a manual stage gets a stand-alone record with n 1
    // and m one below the stage, so 3 gives m 2; "y" is left out because the set does not name it.
    const std::vector<Case> cases = {
        {{}, std::set<std::string>{}, "{}"},
        {{}, std::nullopt, "{" + a + "}," + b + "}}"},
        {{{"a", 7}}, std::set<std::string>{"a"}, "{" + a + R"(,"manual":5}})"},
        {{{"z", 0}}, std::set<std::string>{"z"}, R"({"z":{"d":0,"h":[],"m":0,"manual":1,"n":1}})"},
        {{{"z", 3}, {"y", 3}},
         std::set<std::string>{"z"},
         R"({"z":{"d":0,"h":[],"m":2,"manual":3,"n":1}})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(json::parse(cb::memoryJSON(mem, c.manual, c.only)), json::parse(c.expected))
            << c.expected;
}

TEST(CoreBridgeMemory, NonFiniteRecordFallsBackToManualStage) {
    Stat bad = stat(2, 1);
    // JSON has no NaN, so this record cannot be kept. "a" is rebuilt from its manual stage 4 with
    // m 3, and "b", which has none, disappears.
    bad.fluency = std::nan("");
    const json doc = json::parse(cb::memoryJSON({{"a", bad}, {"b", bad}}, {{"a", 4}}));
    EXPECT_EQ(doc, json::parse(R"({"a":{"d":0,"h":[],"m":3,"manual":4,"n":1}})"));
}

TEST(CoreBridgeMemory, ReadsBack) {
    struct Case {
        std::string text;
        std::size_t stats;
        std::map<std::string, std::int64_t> manual;
    };
    // Statistics are read all or nothing: one bad record empties them. Manual stages are taken one
    // by one, so a fractional 2.5 is ignored without harming the statistics, but a value that is
    // not an object, like 3, loses both. Reading does not clamp: 9 stays 9, although writing would
    // limit it to 5.
    const std::vector<Case> cases = {
        {R"({"a":{"n":1,"m":0,"d":0,"h":[],"manual":9},"b":{"n":2,"m":1,"d":0.5,"h":[]}})",
         2,
         {{"a", 9}}},
        // One record without "h": no stats at all, manual stages still read.
        {R"({"a":{"n":1,"m":0,"d":0,"h":[],"manual":2},"b":{"n":1,"m":0,"d":0,"manual":4}})",
         0,
         {{"a", 2}, {"b", 4}}},
        {R"({"a":{"n":1,"m":0,"d":0,"h":[],"manual":2.5}})", 1, {}},
        {R"({"a":{"n":1,"m":0,"d":0,"h":[],"manual":2},"b":3})", 0, {}},
        {"not json", 0, {}},
        {"{}", 0, {}},
    };
    for (const auto &c : cases) {
        const auto r = cb::memory(c.text);
        EXPECT_EQ(r.stats.size(), c.stats) << c.text;
        EXPECT_EQ(r.manual, c.manual) << c.text;
    }
}

TEST(CoreBridgeMemory, RoundTrip) {
    Stat s = stat(5, 3);
    // These two fields are absent from the shorter records above, so they are set here to show
    // that they survive the trip as well.
    s.intervalDays = 2.5;
    s.lastGrade = "fluent";
    const std::map<std::string, Stat> mem = {{"a", s}, {"w:cat", stat(1, 1)}};
    EXPECT_EQ(cb::memory(cb::memoryJSON(mem, {})).stats, mem);
}

TEST(CoreBridgeMemory, KeysOfALessonAndMerge) {
    Seg s = seg("Don't stop, đi!", "r1");
    // Keys are the map's own references plus one "w:" key per word. Words are lower-cased and lose
    // their accents and outer punctuation; an inner apostrophe becomes an underscore and a hyphen
    // stays, so "Don't" gives w:don_t.
    const auto keys = cb::memoryKeys({{"r1", s}, {"L#1", seg("well-known cat")}});
    for (const char *k : {"r1", "L#1", "w:don_t", "w:stop", "w:di", "w:well-known", "w:cat"})
        EXPECT_TRUE(keys.contains(k)) << k;
    EXPECT_FALSE(keys.contains("w:dog"));

    const std::map<std::string, Stat> saved = {{"r1", stat(1, 0)}, {"other", stat(2, 2)}};
    const std::map<std::string, Stat> returned = {{"r1", stat(2, 1)}, {"w:cat", stat(1, 0)}};
    // The returned record replaces the saved one under the same key, and a saved record the
    // session did not return is kept.
    const auto merged = cb::mergeMemory(saved, returned);
    EXPECT_EQ(merged, (std::map<std::string, Stat>{
                          {"r1", stat(2, 1)}, {"other", stat(2, 2)}, {"w:cat", stat(1, 0)}}));
}

TEST(CoreBridgeOverrides, Document) {
    // Compared as a string, which also fixes the sorted key order. The two empty maps leave out
    // hintByStage and roundsByStage.
    EXPECT_EQ(cb::overridesJSON(true, false, true, false, true, false, "telex", true, {}, {}),
              R"({"bilingualOrder":"vi_first","prefs":{"auto_play":false,"bilingual":false,)"
              R"("quiz":true,"read_word":true,"self_rate":false,"type_meaning":true},)"
              R"("viMethod":"telex"})");
    // Hints are limited to 0 to 3, so 9 becomes 3 and -1 becomes 0. Rounds are limited to 1 to 3,
    // so 0 becomes 1 and 5 becomes 3. Stage numbers turn into strings because JSON keys have to
    // be.
    const json doc =
        json::parse(cb::overridesJSON(false, false, false, false, false, false, "vni", false,
                                      {{1, 9}, {2, -1}, {3, 2}}, {{1, 0}, {2, 5}, {4, 2}}));
    EXPECT_EQ(doc["bilingualOrder"], "en_first");
    EXPECT_EQ(doc["hintByStage"], json::parse(R"({"1":3,"2":0,"3":2})"));
    EXPECT_EQ(doc["roundsByStage"], json::parse(R"({"1":1,"2":3,"4":2})"));
}

TEST(CoreBridgeSeed, Fnv1a) {
    // The hashed text is the key, a "|" and the day. The separator keeps pairs such as "a" with
    // "b" and "ab" with "" from hashing the same text.
    struct Case {
        std::string key, day;
        std::uint64_t expected;
    };
    // "|" alone and "a|" checked against the FNV-1a reference values.
    const std::vector<Case> cases = {
        {"", "", 0xaf63f14c8602103bULL},
        {"a", "", 0x089c4607b5459bd0ULL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cb::seed(c.key, c.day), c.expected) << c.key;
    EXPECT_EQ(cb::seed("U03-v-u1", "2026-12-16"), cb::seed("U03-v-u1", "2026-12-16"));
    // The day is part of the input, so the same lesson gets another seed on the next day.
    EXPECT_NE(cb::seed("U03-v-u1", "2026-12-16"), cb::seed("U03-v-u1", "2026-12-17"));
}

TEST(CoreBridgeHint, Legacy) {
    // Values above 3 are treated like 3, as 200 shows.
    const std::vector<std::pair<std::uint8_t, int>> cases = {
        {0, 0}, {1, 2}, {2, 3}, {3, 5}, {200, 5}};
    // uint8_t would print as a character, so it is converted for the message.
    for (const auto &[in, out] : cases)
        EXPECT_EQ(cb::legacyHint(in), out) << int(in);
}
