/*
 * Checks how one sighting of an item changes its memory record, and how that record is stored as
 * JSON. update takes the old record, or none for a new item, and returns a new one with count,
 * level, difficulty and history moved on. The JSON cases hold reading to strict types and 32-bit
 * ranges while letting unknown members pass. The last case goes the whole way: keys typed in a
 * Session become a segment result, which recordSeg turns into updates for its words or its item.
 */
#include "KQTyping/Memory.h"
#include "KQTyping/Session.h"

#include "Foundation/JsonRead.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using kqtyping::Seen;
using kqtyping::Stat;
using kqtyping::update;
using kqtyping::Mem::gap;
using nlohmann::json;

namespace {

// Builds a record with an empty history. A wait measured against it can therefore come from low
// alone. The default n of 3 is why most rows below expect 4.
Stat at(std::int64_t m, std::optional<double> low, std::int64_t n = 3, double d = 0) {
    Stat s;
    s.n = n;
    s.m = m;
    s.d = d;
    s.low = low;
    return s;
}

} // namespace

TEST(MemoryUpdate, MovesLevelLowAndDifficulty) {
    const double T = 1'000'000;
    struct Case {
        const char *name;
        std::optional<Stat> before;
        std::int64_t hint, errs;
        bool skipped;
        double when;
        std::int64_t n, m;
        double d;
        std::optional<double> low;
    };
    // For a known item the expected d fits 0.7 * old + 0.3 * x, with x 0 for a clean sighting, 0.5
    // for one error and 1 for two or more. From 0.5, one error gives 0.35 + 0.15 = 0.5. A new item
    // takes x itself, and a skip counts as 1. Level 3 sets low; an error that lowers the level
    // clears it.
    const Case cases[] = {
        {"new clean at hint 0", std::nullopt, 0, 0, false, T, 1, 3, 0, T},
        {"new skipped", std::nullopt, 0, 0, true, T, 1, 1, 1, std::nullopt},
        {"new one error", std::nullopt, 2, 1, false, T, 1, 1, 0.5, std::nullopt},
        {"new clean at hint 5", std::nullopt, 5, 0, false, T, 1, 1, 0, std::nullopt},
        {"new clean at hint 3", std::nullopt, 3, 0, false, T, 1, 2, 0, std::nullopt},
        {"just before the gap", at(3, T), 0, 0, false, T + gap - 1, 4, 3, 0, T},
        {"at the gap", at(3, T), 1, 0, false, T + gap, 4, 4, 0, T},
        {"error at hint 3 drops a level", at(4, T), 3, 1, false, T + gap, 4, 3, 0.15, std::nullopt},
        {"error at hint 5 keeps level", at(4, T), 5, 1, false, T + gap, 4, 4, 0.15, T},
        {"never below level 1", at(1, std::nullopt), 0, 3, false, T, 4, 1, 0.3, std::nullopt},
        {"level 0 with error rises to 1", at(0, T), 0, 2, false, T, 4, 1, 0.3, std::nullopt},
        {"d stays at 0.5 after one error", at(2, std::nullopt, 4, 0.5), 2, 1, false, T, 5, 1, 0.5,
         std::nullopt},
        {"d after a clean sighting", at(2, std::nullopt, 4, 0.5), 2, 0, false, T, 5, 2, 0.35,
         std::nullopt},
        {"d rounds to three decimals", at(2, std::nullopt, 4, 0.333), 2, 0, false, T, 5, 2, 0.233,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Stat s = update(c.before, c.hint, c.errs, c.skipped, c.when);
        EXPECT_EQ(s.n, c.n);
        EXPECT_EQ(s.m, c.m);
        // d comes out of decimal arithmetic, so it is compared with a small tolerance, while low
        // is copied through and must match exactly.
        EXPECT_DOUBLE_EQ(s.d, c.d);
        EXPECT_EQ(s.low, c.low);
        ASSERT_FALSE(s.h.empty());
        EXPECT_EQ(s.h.back(),
                  (Seen{c.when, std::int32_t(c.hint), std::int32_t(c.errs), c.skipped}));
    }
}

TEST(MemoryUpdate, KeepsTheNewestTwelveSightingsAndAdaptiveFields) {
    Stat s;
    s.fluency = 0.7;
    s.targetHint = 3;
    s.lastGrade = "slip";
    // Thirteen sightings at times 0 to 12 are one more than the history holds, so the one at time
    // 0 falls out and the order stays oldest first.
    for (int i = 0; i < 13; ++i)
        s = update(s, 2, 0, false, double(i));
    ASSERT_EQ(s.h.size(), 12u);
    EXPECT_EQ(s.h.front().at, 1.0);
    EXPECT_EQ(s.h.back().at, 12.0);
    // update does not work on these three fields, but it must carry them over from the old record.
    EXPECT_EQ(s.fluency, 0.7);
    EXPECT_EQ(s.targetHint, 3);
    EXPECT_EQ(s.lastGrade, "slip");
}

TEST(MemoryUpdate, SaturatesAtExtremeCounters) {
    // Adding 1 to the largest n, or taking 1 from the smallest m, would be signed overflow, which
    // is undefined in C++. n must stay at its end and m must land on the lowest level, 1.
    Stat s;
    s.n = std::numeric_limits<std::int64_t>::max();
    s.m = std::numeric_limits<std::int64_t>::min();
    const Stat after = update(s, 0, 1, false, 0);
    EXPECT_EQ(after.n, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(after.m, 1);
    // A sighting's counts are 32-bit: a hint or error count past them is kept at their end.
    const Stat wide = update(std::nullopt, std::numeric_limits<std::int64_t>::max(),
                             std::numeric_limits<std::int64_t>::min(), false, 0);
    EXPECT_EQ(wide.h.back().hint, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(wide.h.back().errs, std::numeric_limits<std::int32_t>::min());
}

// The optional numbers of a sighting: a value set and then taken away leaves the sighting as if
// it never had one; 0 is a value, not its absence.
TEST(SeenFields, SetAndClearedOptionalsCompareAsNeverSet) {
    const Seen plain{4.5, 2, 1, true};
    struct Case {
        const char *name;
        // Lambdas without captures convert to plain function pointers, so one table can drive
        // three setters and their matching getters.
        void (*set)(Seen &, std::optional<std::int32_t>);
        std::optional<std::int32_t> (Seen::*get)() const;
    };
    const Case cases[] = {
        {"ms", [](Seen &s, std::optional<std::int32_t> v) { s.setMs(v); }, &Seen::ms},
        {"firstMs", [](Seen &s, std::optional<std::int32_t> v) { s.setFirstMs(v); },
         &Seen::firstMs},
        {"wpm", [](Seen &s, std::optional<std::int32_t> v) { s.setWpm(v); }, &Seen::wpm},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Seen s = plain;
        c.set(s, 0);
        EXPECT_EQ((s.*c.get)(), 0);
        EXPECT_NE(s, plain);
        // A negative number is stored as it is, so no negative value can double as the mark for
        // "absent".
        c.set(s, -77);
        EXPECT_EQ((s.*c.get)(), -77);
        c.set(s, std::nullopt);
        EXPECT_EQ((s.*c.get)(), std::nullopt);
        EXPECT_EQ(s, plain);
        // The written form must match too: a cleared optional leaves no member behind.
        EXPECT_EQ(json(s), json(plain));
    }
    // Each optional is its own: setting one leaves the others absent.
    Seen one = plain;
    one.setFirstMs(300);
    EXPECT_EQ(one.ms(), std::nullopt);
    EXPECT_EQ(one.wpm(), std::nullopt);
    EXPECT_EQ(one, (Seen{4.5, 2, 1, true, std::nullopt, 300}));
}

// A sighting's whole numbers are signed 32-bit, as in the engine's record: both ends read and
// write back unchanged; one past either end is refused, naming the member.
TEST(StatJson, SightingNumbersReadWithin32Bits) {
    // Builds a record with one sighting in which a single member has the given value. The sighting
    // stays without its closing brace until the return, so an optional member can be appended.
    const auto record = [](const std::string &member, const std::string &value) {
        std::string seen = R"({"at":1,"hint":0,"errs":0,"skipped":false)";
        // These two are already in the text and must be replaced, since appending would make a
        // duplicate key. The length covers two quotes, the colon and the 0: for "hint" that is 4 +
        // 4 = 8 characters.
        if (member == "hint" || member == "errs")
            seen.replace(seen.find("\"" + member + "\":0"), member.size() + 4,
                         "\"" + member + "\":" + value);
        else
            seen += ",\"" + member + "\":" + value;
        return R"({"n":1,"m":1,"d":0,"h":[)" + seen + "}]}";
    };
    for (const std::string member : {"hint", "errs", "ms", "firstMs", "wpm"}) {
        SCOPED_TRACE(member);
        for (const char *value : {"-2147483648", "2147483647", "0"}) {
            SCOPED_TRACE(value);
            const json text = json::parse(record(member, value));
            const Stat s = text.get<Stat>();
            EXPECT_EQ(json(s), text);
        }
        // The last value fits 64 bits but not 32. Cutting it to its low 32 bits would give -1, so
        // the range has to be checked before narrowing.
        for (const char *value : {"-2147483649", "2147483648", "9223372036854775807"}) {
            SCOPED_TRACE(value);
            try {
                json::parse(record(member, value)).get<Stat>();
                // Reached if the read does not throw. Without this line an accepted value would
                // pass the test unnoticed.
                ADD_FAILURE() << "read";
            } catch (const foundation::json::ReadError &e) {
                EXPECT_EQ(e.path(), "h[0]." + member);
            }
        }
    }
}

TEST(StatJson, EmptyRecordHasFourKeysAndRoundTrips) {
    const json j = Stat{};
    // nlohmann compares numbers by value across its integer and floating types, so a d written as
    // 0.0 equals the parsed 0.
    EXPECT_EQ(j, json::parse(R"({"n":0,"m":0,"d":0,"h":[]})"));
    EXPECT_EQ(j.get<Stat>(), Stat{});
}

TEST(StatJson, FullRecordRoundTripsAndIgnoresUnknownKeys) {
    const char *text = R"({"n":7,"m":4,"d":0.125,"low":1.5,"fluency":0.9,"targetHint":2,
        "nextAt":99.5,"intervalDays":13.2,"lastGrade":"fluent","manual":3,
        "h":[{"at":1,"hint":0,"errs":0,"skipped":false},
             {"at":2.5,"hint":5,"errs":1,"skipped":true,"ms":800,"firstMs":120,"wpm":42,"x":1}]})";
    const Stat s = json::parse(text).get<Stat>();
    EXPECT_EQ(s.n, 7);
    EXPECT_EQ(s.low, 1.5);
    EXPECT_EQ(s.intervalDays, 13.2);
    EXPECT_EQ(s.lastGrade, "fluent");
    ASSERT_EQ(s.h.size(), 2u);
    EXPECT_EQ(s.h[1], (Seen{2.5, 5, 1, true, 800, 120, 42}));
    EXPECT_EQ(s.h[0], (Seen{1, 0, 0, false, {}, {}, {}}));
    const json back = s;
    // An unknown member is dropped on reading, so it does not come back when the record is
    // written.
    EXPECT_FALSE(back.contains("manual"));
    EXPECT_FALSE(back["h"][0].contains("ms"));
    EXPECT_EQ(back.get<Stat>(), s);
}

TEST(StatJson, NullOptionalsReadAsAbsent) {
    const Stat s =
        json::parse(R"({"n":1,"m":1,"d":0,"low":null,"lastGrade":null,"h":[]})").get<Stat>();
    EXPECT_FALSE(s.low);
    EXPECT_FALSE(s.lastGrade);
}

TEST(StatJson, RejectsMissingOrMistypedFields) {
    // The first three texts each lack one of h, n and d. The large n is the unsigned 64-bit
    // maximum, which does not fit the signed field, and "skipped" must be a boolean, so 0 is
    // refused.
    for (const char *text : {
             R"({"n":0,"m":0,"d":0})",
             R"({"m":0,"d":0,"h":[]})",
             R"({"n":0,"m":0,"h":[]})",
             R"({"n":0.5,"m":0,"d":0,"h":[]})",
             R"({"n":0,"m":"1","d":0,"h":[]})",
             R"({"n":0,"m":0,"d":null,"h":[]})",
             R"({"n":18446744073709551615,"m":0,"d":0,"h":[]})",
             R"({"n":0,"m":0,"d":0,"h":{}})",
             R"({"n":0,"m":0,"d":0,"h":[],"targetHint":1.5})",
             R"({"n":0,"m":0,"d":0,"h":[],"lastGrade":1})",
             R"({"n":0,"m":0,"d":0,"h":[{"at":1,"hint":0,"errs":0}]})",
             R"({"n":0,"m":0,"d":0,"h":[{"at":1,"hint":0,"errs":0,"skipped":0}]})",
             R"({"n":0,"m":0,"d":0,"h":[{"at":1,"hint":0,"errs":0,"skipped":false,"wpm":"9"}]})",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(json::parse(text).get<Stat>(), json::exception);
    }
}

TEST(StatEquality, ComparesNumbersAndHistory) {
    Stat a;
    a.h.push_back(Seen{1, 0, 0, false, {}, {}, {}});
    Stat b = a;
    EXPECT_EQ(a, b);
    // A time of 0 is a measured value and differs from no time at all; the same goes for low
    // below.
    b.h[0].setMs(0);
    EXPECT_NE(a, b);
    b = a;
    b.low = 0.0;
    EXPECT_NE(a, b);
    // NaN is unequal to itself, so a record with a NaN difficulty differs even from its own copy.
    a.d = std::nan("");
    b = a;
    EXPECT_NE(a, b);
}

TEST(MemoryRecordSeg, RecordsWordsAndItem) {
    using kqtyping::Lesson;
    using kqtyping::Seg;
    using kqtyping::Session;
    Lesson lesson{
        Lesson::Kind::items, "u", {{Seg{"Go, go-kart!"}}, {Seg{"42 ...", {}, {}, {}, "item-7"}}}};
    // At hint 5 punctuation has to be typed too, which is why the comma, hyphen and exclamation
    // mark are among the keys. The x is a wrong key where the k of "kart" is due.
    Session s(lesson, 5);
    double t = 0;
    for (const char *k : {"G", "o", ",", " ", "g", "o", "-", "x", "k", "a", "r", "t", "!"})
        s.type(k, t += 100);
    s.next();
    s.skip();
    std::map<std::string, Stat> stats;
    stats["item-7"] = update(std::nullopt, 0, 0, false, 0);
    kqtyping::recordSeg(stats, s.segs()[0], 5, 1000);
    // The item seeded above plus two words. Keys are lower-cased and drop the outer punctuation,
    // "go-kart" stays one word, and its "go" does not count towards w:go.
    EXPECT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats.at("w:go").n, 1);
    EXPECT_EQ(stats.at("w:go-kart").h.back().errs, 1);
    kqtyping::recordSeg(stats, s.segs()[1], 1, 2000);
    // "42 ..." yields no word entries, so just the item named by the segment's ref is updated.
    EXPECT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats.at("item-7").n, 2);
    EXPECT_TRUE(stats.at("item-7").h.back().skipped);
    // The seeded clean sighting at hint 0 put the item at level 3; the skip takes it down to 2.
    EXPECT_EQ(stats.at("item-7").m, 2);
}
