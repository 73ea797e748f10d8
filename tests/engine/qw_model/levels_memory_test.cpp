/*
 * Tests the mastery and hint levels, the saturating arithmetic, and the JSON form of the memory
 * document that stores a Stat for each key. A stage is derived from the counters n and m of a Stat
 * unless a manual value overrides them, and many cases push those numbers to the ends of their
 * types to show that results are clamped and do not wrap. The JSON tests then fix the written
 * field order, the defaults and the error texts, from a single record up to a whole document.
 */
#include "qw/memory.h"
#include "qw/saturating.h"

#include "model_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace qw {
namespace {

constexpr std::int32_t i32max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t i32min = std::numeric_limits<std::int32_t>::min();

using test::json_error;

// The rows follow one rule. A manual value wins, even 0, and is capped at 5. Otherwise n of 0 or
// less gives stage 0, and a positive n gives m + 1 held within 1 to 5: m = 2 gives 3, m = 7 gives
// 5, m = -1 gives 1. With m at the 32-bit maximum, a plain m + 1 would overflow.
TEST(StatStage, Table) {
    struct Case {
        std::int32_t n, m;
        std::optional<std::uint8_t> manual;
        int stage;
    };
    const Case cases[] = {
        {0, 0, {}, 0},      {1, 0, {}, 1},      {3, 2, {}, 3},           {3, 2, 5, 5},
        {3, 2, 9, 5},       {0, 0, 2, 2},       {3, 7, {}, 5},           {3, -1, {}, 1},
        {0, 4, {}, 0},      {-5, 4, {}, 0},     {1, 4, {}, 5},           {1, i32max, {}, 5},
        {i32max, 3, {}, 4}, {1, i32min, {}, 1}, {i32min, i32max, {}, 0}, {2, 3, 0, 0},
    };
    for (const auto &c : cases) {
        Stat s;
        s.n = c.n;
        s.m = c.m;
        s.manual = c.manual;
        EXPECT_EQ(s.stage().value(), c.stage) << c.n << " " << c.m;
    }
}

// Constructing a level from an out-of-range number clamps it, 0 to 5 for stages and 0 to 3 for
// hints. Reading the same number from JSON is an error instead, as the next test shows.
TEST(Levels, Conversions) {
    EXPECT_EQ(MasteryStage(-3).value(), 0);
    EXPECT_EQ(MasteryStage(9).value(), 5);
    EXPECT_EQ(MasteryStage(std::numeric_limits<std::int64_t>::min()).value(), 0);
    // The legacy m is one less than the stage but not below 0, so stages 0 and 1 both give 0 and
    // cannot be told apart by m alone. from_legacy therefore takes n as well.
    EXPECT_EQ(MasteryStage(0).to_legacy_m(), 0);
    EXPECT_EQ(MasteryStage(1).to_legacy_m(), 0);
    EXPECT_EQ(MasteryStage(5).to_legacy_m(), 4);
    // learned lifts stage 0 to 1 and leaves a higher stage as it is.
    EXPECT_EQ(MasteryStage(0).learned().value(), 1);
    EXPECT_EQ(MasteryStage(3).learned().value(), 3);
    EXPECT_EQ(MasteryStage::from_legacy(2, 3).value(), 4);
    EXPECT_EQ(MasteryStage::from_legacy(0, 3).value(), 0);
    EXPECT_EQ(MasteryStage::from_legacy(1, std::numeric_limits<std::int64_t>::max()).value(), 5);
    EXPECT_EQ(HintLevel(-1).value(), 0);
    EXPECT_EQ(HintLevel(7).value(), 3);

    // Indexed by hint level: the legacy scale skips 1 and 4.
    const int to_legacy[] = {0, 2, 3, 5};
    for (int h = 0; h <= 3; ++h)
        EXPECT_EQ(HintLevel(h).to_legacy(), to_legacy[h]);
    // Indexed by v + 1, so that -1 lands on the first entry. The values from to_legacy map back to
    // their own level: 1 goes to 2 and back to 1, 3 goes to 5 and back to 3. Legacy 4, which
    // to_legacy does not produce, also maps to 3.
    const int from_legacy[] = {0, 0, 0, 1, 2, 3, 3}; // legacy -1 .. 5
    for (int v = -1; v <= 5; ++v)
        EXPECT_EQ(next_hint_v2(v).value(), from_legacy[v + 1]) << v;
    EXPECT_EQ(next_hint_v2(40).value(), 3);
}

TEST(Levels, JsonRangeErrorsUseFixedTexts) {
    struct Case {
        const char *text;
        bool stage; // MasteryStage, else HintLevel
        const char *detail;
    };
    // The message repeats the number as given, so the largest unsigned 64-bit value must not
    // appear as -1. A wrong JSON type is reported as such, and 2.0 counts as a float although 2
    // would be in range.
    const Case cases[] = {
        {"6", true, "mức thuộc ngoài 0..5: 6"},
        {"-1", true, "mức thuộc ngoài 0..5: -1"},
        {"18446744073709551615", true, "mức thuộc ngoài 0..5: 18446744073709551615"},
        {"-1", false, "mức gợi ý ngoài 0..3: -1"},
        {"4", false, "mức gợi ý ngoài 0..3: 4"},
        {"2.0", false, "expected an integer, found float at $"},
        {"\"2\"", true, "expected an integer, found string at $"},
    };
    for (const auto &c : cases) {
        auto detail = json_error([&] {
            if (c.stage)
                read_json<MasteryStage>(c.text);
            else
                read_json<HintLevel>(c.text);
        });
        EXPECT_EQ(detail, c.detail) << c.text;
    }
    EXPECT_EQ(read_json<MasteryStage>("5").value(), 5);
    EXPECT_EQ(read_json<HintLevel>("0").value(), 0);
}

TEST(Saturating, ArithmeticAndConversions) {
    EXPECT_EQ(sat_add(i32max, 1), i32max);
    EXPECT_EQ(sat_add(i32min, -1), i32min);
    EXPECT_EQ(sat_sub(i32min, 1), i32min);
    // The exact result, 2147483648, is one more than the maximum, so negating the minimum has to
    // saturate as well.
    EXPECT_EQ(sat_sub(0, i32min), i32max);
    EXPECT_EQ(sat_mul(i32max, -2), i32min);
    EXPECT_EQ(sat_add(2, 3), 5);
    // Unsigned subtraction stops at 0 where the built-in operator would wrap to 4294967295.
    EXPECT_EQ(sat_sub(std::uint32_t{1}, std::uint32_t{2}), 0u);

    const double inf = std::numeric_limits<double>::infinity();
    // NaN has no nearest integer and is defined as 0. Infinities and values beyond the range go to
    // the nearer end, and other values lose their fraction toward zero, so -2.9 gives -2.
    EXPECT_EQ(saturating_cast<std::int32_t>(std::nan("")), 0);
    EXPECT_EQ(saturating_cast<std::int32_t>(inf), i32max);
    EXPECT_EQ(saturating_cast<std::int32_t>(-inf), i32min);
    EXPECT_EQ(saturating_cast<std::int32_t>(3e9), i32max);
    EXPECT_EQ(saturating_cast<std::int32_t>(-2.9), -2);
    EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturating_cast<std::uint8_t>(-4.0), 0);
    // This double is exactly 2 to the power 64, one past the largest value. Converting it with a
    // plain cast would be undefined behaviour.
    EXPECT_EQ(saturating_cast<std::uint64_t>(1.8446744073709552e19),
              std::numeric_limits<std::uint64_t>::max());
    // Halves round away from zero, in both directions.
    EXPECT_EQ(saturating_round<std::int32_t>(2.5), 3);
    EXPECT_EQ(saturating_round<std::int32_t>(-2.5), -3);

    // Between integer types.
    EXPECT_EQ(saturating_cast<std::int32_t>(std::uint32_t{3'000'000'000u}), i32max);
    EXPECT_EQ(saturating_cast<std::int32_t>(std::size_t{7}), 7);
    EXPECT_EQ(saturating_cast<std::int32_t>(std::numeric_limits<std::int64_t>::min()), i32min);
    // A built-in conversion would wrap -1 to 255.
    EXPECT_EQ(saturating_cast<std::uint8_t>(-1), 0);
}

TEST(StatJson, ReadsAndWritesTheDocumentForm) {
    struct Case {
        const char *in;
        const char *out;
    };
    // Null and absent optionals are both left out when written, while n, m, d and h always appear.
    // The integer timestamp in "at" returns as 1700000000000.0 because the field holds a double,
    // whereas ms and wpm stay integers.
    const Case cases[] = {
        {"{}", R"({"n":0,"m":0,"d":0.0,"h":[]})"},
        {R"({"n":3,"m":2,"d":0.25,"targetHint":null,"extra":[1],"manual":null})",
         R"({"n":3,"m":2,"d":0.25,"h":[]})"},
        // Every field, given out of order, comes back in declaration order.
        {R"({"manual":4,"h":[{"wpm":40,"skipped":false,"errs":1,"hint":2,"at":1700000000000,
             "ms":1234,"firstMs":null}],"lastGrade":"slip","intervalDays":1.5,
             "nextAt":1700086400000.0,"targetHint":3,"fluency":0.812,"low":1699999999999.5,
             "d":0.1,"m":1,"n":2})",
         R"({"n":2,"m":1,"d":0.1,"low":1699999999999.5,"fluency":0.812,"targetHint":3,)"
         R"("nextAt":1700086400000.0,"intervalDays":1.5,"lastGrade":"slip",)"
         R"("h":[{"at":1700000000000.0,"hint":2,"errs":1,"skipped":false,"ms":1234,"wpm":40}],)"
         R"("manual":4})"},
    };
    for (const auto &c : cases) {
        auto s = read_json<Stat>(c.in);
        EXPECT_EQ(to_json_text(s), c.out);
        // The written form must be stable: reading it and writing it again gives the same text.
        EXPECT_EQ(to_json_text(read_json<Stat>(c.out)), c.out);
    }
}

TEST(StatJson, RejectsBadRecords) {
    struct Case {
        const char *in;
        const char *detail;
    };
    // The detail leads to the history entry by index, as in $.h[0]. An absent h reads as empty,
    // but null is refused. 256 does not fit the type of manual, so it fails on reading instead of
    // being capped like the 9 in the stage table.
    const Case cases[] = {
        {R"({"h":[{"at":1,"hint":0,"errs":0}]})", "missing field \"skipped\" at $.h[0]"},
        {R"({"n":1,"n":2})", "field \"n\" given twice at $"},
        {R"({"h":[{"at":1,"hint":0,"errs":0,"skipped":true,"ms":5,"ms":6}]})",
         "field \"ms\" given twice at $.h[0]"},
        {R"({"n":1.5})", "expected an integer, found float at $.n"},
        {R"({"h":null})", "expected an array, found null at $.h"},
        {R"({"manual":256})", "integer out of range at $.manual"},
        {R"({"lastGrade":3})", "expected a string, found integer at $.lastGrade"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(json_error([&] { read_json<Stat>(c.in); }), c.detail) << c.in;
}

TEST(MemoryDocumentJson, WholeDocumentReadsOrFails) {
    // The second "w:b" replaces the first whole, and the output is sorted by key, which puts "a"
    // first.
    auto doc = read_memory_document(R"({"w:b":{"n":1},"a":{"m":2},"w:b":{"n":3}})");
    EXPECT_EQ(write_memory_document(doc),
              R"({"a":{"n":0,"m":2,"d":0.0,"h":[]},"w:b":{"n":3,"m":0,"d":0.0,"h":[]}})");
    EXPECT_EQ(write_memory_document({}), "{}");
    // One bad record fails the whole document, although "a" is readable, so a caller does not get
    // a partly filled memory.
    EXPECT_EQ(json_error([] {
                  read_memory_document(R"({"a":{},"b":{"h":[{"at":0,"hint":0,"errs":0}]}})");
              }),
              "missing field \"skipped\" at $.b.h[0]");
}

TEST(StageOfStat, ReadsOneRecord) {
    // The stage follows the same rule as in the stage table: m + 1 is 3 here, and the manual 1 on
    // the next line overrides it.
    EXPECT_EQ(stage_of_stat(R"({"n":3,"m":2})").value(), 3);
    EXPECT_EQ(stage_of_stat(R"({"n":3,"m":2,"manual":1})").value(), 1);
    EXPECT_EQ(stage_of_stat("{}").value(), 0);
    try {
        // Text that is cut short raises the usual json error; it is not treated as an empty record
        // with stage 0.
        stage_of_stat("{");
        ADD_FAILURE();
    } catch (const CoreError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("json: ", 0), 0u);
    }
}

} // namespace
} // namespace qw
