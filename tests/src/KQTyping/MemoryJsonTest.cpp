// Reads and writes item memory through foundation::json from outside Memory.cpp.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"
#include "KQTyping/Memory.h"

namespace {

// A record from outside the memory code, used to check that a Stat can be nested in someone else's
// type.
struct Stats {
    std::map<std::string, kqtyping::Stat> stats;
};

// One member list serves both directions: decoding and writing call it with different Io types. It
// is found by argument-dependent lookup, so it must stay in the same namespace as Stats.
template <class Io> void jsonFields(Io &io, Stats &r) {
    io.required("stats", r.stats);
}

// The optional "fluency" is left out on purpose; the tests below look for its absence after
// reading and after writing.
constexpr const char *kStat = R"({"n": 3, "m": 2, "d": 0.25, "low": 1000, "lastGrade": "good",
    "h": [{"at": 1000, "hint": 1, "errs": 0, "skipped": false, "ms": 420}]})";

TEST(MemoryJson, AStatDecodesThroughFoundationJson) {
    const auto stat = foundation::json::decodeText<kqtyping::Stat>(kStat);
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->n, 3);
    EXPECT_EQ(stat->m, 2);
    EXPECT_DOUBLE_EQ(stat->d, 0.25);
    EXPECT_EQ(stat->low, 1000.0);
    EXPECT_EQ(stat->lastGrade, "good");
    EXPECT_FALSE(stat->fluency.has_value());
    ASSERT_EQ(stat->h.size(), 1u);
    EXPECT_EQ(stat->h[0].hint, 1);
    EXPECT_EQ(stat->h[0].ms(), 420);
}

TEST(MemoryJson, AStatInsideAnotherRecordReadsAndWritesBack) {
    const std::string text = std::string(R"({"stats": {"w:cat": )") + kStat + "}}";
    const auto read = foundation::json::decodeText<Stats>(text);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->stats.count("w:cat"), 1u);
    EXPECT_EQ(read->stats.at("w:cat").n, 3);

    const nlohmann::json written = foundation::json::write(*read);
    // An absent optional is omitted from the output, not written as null.
    EXPECT_FALSE(written["stats"]["w:cat"].contains("fluency"));
    const auto again = foundation::json::decode<Stats>(written);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->stats, read->stats);
}

TEST(MemoryJson, AStatWithoutARequiredMemberFails) {
    // The first text lacks "n"; the second lacks "h" one level down. Either way the caller gets an
    // empty optional instead of an exception, so an inner failure fails the whole record.
    EXPECT_FALSE(
        foundation::json::decodeText<kqtyping::Stat>(R"({"m": 1, "d": 0, "h": []})").has_value());
    EXPECT_FALSE(
        foundation::json::decodeText<Stats>(R"({"stats": {"a": {"n": 1, "m": 1, "d": 0}}})")
            .has_value());
}

} // namespace
