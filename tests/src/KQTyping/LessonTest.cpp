/*
 * Pins the JSON form and the equality of a lesson segment. Text is parsed to a Seg, compared with
 * an expected value and written back, so reading and writing are held to the same member names.
 * The English text is required; the other members are optional, and absence must survive the round
 * trip.
 */
#include "KQTyping/Lesson.h"

#include <gtest/gtest.h>

using kqtyping::Lesson;
using kqtyping::Seg;
using nlohmann::json;

TEST(SegJson, ReadsOptionalFieldsAndWritesOnlyPresentOnes) {
    struct Case {
        const char *text;
        Seg expected;
    };
    // An explicit null reads the same as a missing member, and unknown members are skipped. The
    // inner lists of marks may differ in length, as [0,3] and [5] do.
    const Case cases[] = {
        {R"({"en":"hello"})", Seg{"hello"}},
        {R"({"en":"hi","vi":null,"extra":[1,2]})", Seg{"hi"}},
        {R"({"en":"cat","vi":"con mèo","ipa":"kæt","marks":[[0,3],[5]],"ref":"w:cat",
             "q":"Pets","sp":"M"})",
         Seg{"cat", "con mèo", "kæt", std::vector<std::vector<std::int64_t>>{{0, 3}, {5}}, "w:cat",
             "Pets", "M"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Seg seg = json::parse(c.text).get<Seg>();
        EXPECT_EQ(seg, c.expected);
        EXPECT_EQ(json(seg).get<Seg>(), seg);
    }
}

TEST(SegJson, WritesOnlyEnForAMinimalSegment) {
    EXPECT_EQ(json(Seg{"hello"}).dump(), R"({"en":"hello"})");
    // An ordered_json keeps insertion order, while plain json sorts its keys, so this dump also
    // fixes the order in which members are written.
    nlohmann::ordered_json ordered = Seg{"a", "b", std::nullopt, std::nullopt, "r", "q", "W"};
    EXPECT_EQ(ordered.dump(), R"({"en":"a","vi":"b","ref":"r","q":"q","sp":"W"})");
}

TEST(SegJson, RejectsMissingOrMistypedFields) {
    // A null is accepted for optional members but not for "en". Marks must be lists of lists of
    // whole numbers, so 0.5 is refused rather than cut to 0.
    for (const char *text : {
             R"({"vi":"xin chào"})",
             R"({"en":null})",
             R"({"en":5})",
             R"({"en":"a","marks":[[0,"x"]]})",
             R"({"en":"a","marks":[1,2]})",
             R"({"en":"a","marks":[[0.5,1]]})",
             R"({"en":"a","vi":3})",
             R"({"en":"a","sp":false})",
             R"(["en"])",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(json::parse(text).get<Seg>(), json::exception);
    }
}

TEST(SegEquality, ComparesEveryField) {
    const Seg base{"go", "đi", "ɡoʊ", std::vector<std::vector<std::int64_t>>{{0, 2}},
                   "r",  "q",  "M"};
    Seg other = base;
    EXPECT_EQ(base, other);
    other.sp.reset();
    EXPECT_NE(base, other);
    other = base;
    // An extra empty mark counts as a difference, although it covers no text.
    other.marks = std::vector<std::vector<std::int64_t>>{{0, 2}, {}};
    EXPECT_NE(base, other);
    other = base;
    other.vi = "";
    EXPECT_NE(base, other);
}
