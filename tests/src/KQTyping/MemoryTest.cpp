#include "KQTyping/Memory.h"
#include "KQTyping/Session.h"

#include <cmath>

#include <gtest/gtest.h>

using kqtyping::Seen;
using kqtyping::Stat;
using kqtyping::update;
using kqtyping::Mem::gap;
using nlohmann::json;

namespace {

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
        EXPECT_DOUBLE_EQ(s.d, c.d);
        EXPECT_EQ(s.low, c.low);
        ASSERT_FALSE(s.h.empty());
        EXPECT_EQ(s.h.back(), (Seen{c.when, c.hint, c.errs, c.skipped, {}, {}, {}}));
    }
}

TEST(MemoryUpdate, KeepsTheNewestTwelveSightingsAndAdaptiveFields) {
    Stat s;
    s.fluency = 0.7;
    s.targetHint = 3;
    s.lastGrade = "slip";
    for (int i = 0; i < 13; ++i)
        s = update(s, 2, 0, false, double(i));
    ASSERT_EQ(s.h.size(), 12u);
    EXPECT_EQ(s.h.front().at, 1.0);
    EXPECT_EQ(s.h.back().at, 12.0);
    EXPECT_EQ(s.fluency, 0.7);
    EXPECT_EQ(s.targetHint, 3);
    EXPECT_EQ(s.lastGrade, "slip");
}

TEST(MemoryUpdate, SaturatesAtExtremeCounters) {
    Stat s;
    s.n = std::numeric_limits<std::int64_t>::max();
    s.m = std::numeric_limits<std::int64_t>::min();
    const Stat after = update(s, 0, 1, false, 0);
    EXPECT_EQ(after.n, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(after.m, 1);
}

TEST(StatJson, EmptyRecordHasFourKeysAndRoundTrips) {
    const json j = Stat{};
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
    b.h[0].ms = 0;
    EXPECT_NE(a, b);
    b = a;
    b.low = 0.0;
    EXPECT_NE(a, b);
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
    Session s(lesson, 5);
    double t = 0;
    for (const char *k : {"G", "o", ",", " ", "g", "o", "-", "x", "k", "a", "r", "t", "!"})
        s.type(k, t += 100);
    s.next();
    s.skip();
    std::map<std::string, Stat> stats;
    stats["item-7"] = update(std::nullopt, 0, 0, false, 0);
    kqtyping::recordSeg(stats, s.segs()[0], 5, 1000);
    EXPECT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats.at("w:go").n, 1);
    EXPECT_EQ(stats.at("w:go-kart").h.back().errs, 1);
    kqtyping::recordSeg(stats, s.segs()[1], 1, 2000);
    EXPECT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats.at("item-7").n, 2);
    EXPECT_TRUE(stats.at("item-7").h.back().skipped);
    EXPECT_EQ(stats.at("item-7").m, 2);
}
