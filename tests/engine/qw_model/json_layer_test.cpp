/*
 * Checks the JSON layer from both ends: how numbers, strings, records and maps are written, and
 * how text is parsed and turned into typed values. Writer tests compare exact output text. Reader
 * tests go through the local records Inner and Outer, whose JsonRead specialisations exercise
 * required, optional and defaulted fields, and they compare the error detail with its path into
 * the document. The last tests compare the parser with nlohmann on a list of valid and invalid
 * texts and check the position given in a syntax error.
 */
#include "qw/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qw {
namespace {

// The table holds the switch points between plain and exponent form. 1e15 is still written out
// with ".0" and 1e16 is not; 0.00001 is plain and 1e-6 is not. Whole values keep ".0" so that they
// read back as floats, and negative zero keeps its sign.
TEST(JsonWriter, DoubleForms) {
    struct Case {
        double v;
        const char *text;
    };
    const Case cases[] = {
        {180.0, "180.0"},
        {0.85, "0.85"},
        {87401300.0, "87401300.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1700000000000.0, "1700000000000.0"},
        {1e15, "1000000000000000.0"},
        {1234567890123456.0, "1234567890123456.0"},
        {1e16, "1e16"},
        {1.5e17, "1.5e17"},
        {1e-5, "0.00001"},
        {0.000123, "0.000123"},
        {1e-6, "1e-6"},
        {1e-7, "1e-7"},
        {-1.5e-7, "-1.5e-7"},
        {1e300, "1e300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format_json_double(c.v), c.text) << c.text;
}

// JSON has no text for NaN or infinity. The error is std::domain_error, not the CoreError used for
// unreadable input, so a caller that catches only CoreError will not catch it.
TEST(JsonWriter, NonFiniteNumbersAreAnErrorNotNull) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {std::nan(""), inf, -inf}) {
        SCOPED_TRACE(v);
        EXPECT_THROW(format_json_double(v), std::domain_error);
        // The cast to float keeps NaN and infinity as they are, so this covers the float path with
        // the same three values.
        EXPECT_THROW(to_json_text(static_cast<float>(v)), std::domain_error);
        // A bad number inside a container has to fail the whole write, even after a good element
        // was already written.
        EXPECT_THROW(to_json_text(std::vector<double>{1.0, v}), std::domain_error);
    }
}

// A float must not be widened to double before it is formatted: 0.8f would then come out as
// 0.800000011920929. The switch points differ from those of double as well, since 1e13f takes the
// exponent form and 1e-6f stays plain.
TEST(JsonWriter, FloatUsesItsOwnDigits) {
    struct Case {
        float v;
        const char *text;
    };
    const Case cases[] = {
        {1.0f, "1.0"}, {0.8f, "0.8"}, {0.75f, "0.75"}, {1e13f, "1e13"}, {1e-6f, "0.000001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(to_json_text(c.v), c.text) << c.text;
}

TEST(JsonWriter, StringEscapesOnlyQuoteBackslashAndControls) {
    struct Case {
        std::string in;
        const char *text;
    };
    const Case cases[] = {
        {"apple", R"("apple")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"a/b", R"("a/b")"},
        {"l1\nl2\tx\r", R"("l1\nl2\tx\r")"},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {"Đà Nẵng", "\"Đà Nẵng\""},
        {"\b\f", R"("\b\f")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(to_json_text(c.in), c.text);
}

// Fields come out in the order of the calls, so "z" precedes "a", and an empty optional leaves no
// key behind. Map keys follow byte order instead: "B" (0x42), "a" (0x61), "b" (0x62), then "é",
// whose first UTF-8 byte is 0xC3.
TEST(JsonWriter, RecordsKeepFieldOrderAndMapsSortByBytes) {
    JsonWriter w;
    w.begin_object();
    w.field("z", 1);
    w.optional_field("absent", std::optional<int>());
    w.field("a", std::vector<double>{1.0, 0.5});
    w.field("m", std::map<std::string, int>{{"b", 2}, {"B", 1}, {"é", 4}, {"a", 3}});
    w.field("e", std::vector<int>{});
    w.field("lit", "x\"y");
    w.end_object();
    EXPECT_EQ(w.text(),
              R"({"z":1,"a":[1.0,0.5],"m":{"B":1,"a":3,"b":2,"é":4},"e":[],"lit":"x\"y"})");
}

TEST(JsonWriter, FreeFormValueIsCanonical) {
    // Keys are sorted at each level and 2.50 shrinks to 2.5. The value of "c" is the largest
    // unsigned 64-bit integer and must stay exact, which a double could not do.
    auto v =
        Json::parse(R"({"b":[1,2.50,-3,{"y":null,"x":true}],"a":"t","c":18446744073709551615})");
    EXPECT_EQ(to_json_text(v),
              R"({"a":"t","b":[1,2.5,-3,{"x":true,"y":null}],"c":18446744073709551615})");
}

// An element type with one required and one optional field, used to check error paths inside
// arrays and maps.
struct Inner {
    std::string name;
    std::optional<std::int32_t> count;
};

// Brings together the kinds of field the reader tests need: two integer widths for range errors, a
// plain and an optional double, an array of records and a map.
struct Outer {
    std::int32_t n = 0;
    std::uint8_t small = 0;
    double d = 0;
    std::optional<double> low;
    std::vector<Inner> items;
    std::map<std::string, std::int32_t> map;
};

} // namespace

// A template can be specialised only in a namespace that encloses it, so the unnamed namespace is
// closed before this and reopened after it. The specialisations must also come before the tests
// that use them.
template <> struct JsonRead<Inner> {
    static Inner read(const JsonNode &node) {
        ObjectReader r(node);
        // Braced initialisers are evaluated from left to right, so a missing name is reported
        // before a bad count.
        return Inner{r.required<std::string>("name"), r.optional<std::int32_t>("count")};
    }
};

template <> struct JsonRead<Outer> {
    static Outer read(const JsonNode &node) {
        ObjectReader r(node);
        Outer o;
        // A default stands in for an absent key only. An explicit null is still an error, as the
        // cases for "n" and "d" in RejectsBadDocuments show.
        o.n = r.with_default<std::int32_t>("n", 0);
        o.small = r.with_default<std::uint8_t>("small", 0);
        o.d = r.with_default<double>("d", 0);
        // An optional field takes both an absent key and null as empty.
        o.low = r.optional<double>("low");
        o.items = r.with_default<std::vector<Inner>>("items", {});
        o.map = r.with_default<std::map<std::string, std::int32_t>>("map", {});
        return o;
    }
};

namespace {

TEST(JsonReader, AcceptsDefaultsNullOptionalsAndUnknownKeys) {
    // Unknown keys are skipped along with their contents, so neither the repeated "extra" nor the
    // repeated "x" inside it counts as an error here. A repeated known field does.
    auto o = read_json<Outer>(
        R"({"n":7,"d":2,"low":null,"extra":{"deep":[1,{"x":1,"x":2}]},"extra":0,
            "items":[{"name":"a"},{"name":"b","count":null},{"name":"c","count":-4}]})");
    EXPECT_EQ(o.n, 7);
    EXPECT_EQ(o.small, 0);
    EXPECT_EQ(o.d, 2.0); // an integer is a valid double
    EXPECT_FALSE(o.low);
    // A fatal check, because the lines below index into items.
    ASSERT_EQ(o.items.size(), 3u);
    EXPECT_FALSE(o.items[1].count);
    EXPECT_EQ(o.items[2].count, -4);

    auto empty = read_json<Outer>("{}");
    EXPECT_EQ(empty.n, 0);
    EXPECT_TRUE(empty.items.empty());
}

// A repeated key is refused in a record but allowed in a map, where the later entry wins: "a" is
// first 1 and ends as 3.
TEST(JsonReader, MapsKeepTheLastOfRepeatedKeys) {
    auto o = read_json<Outer>(R"({"map":{"a":1,"b":2,"a":3}})");
    EXPECT_EQ(o.map, (std::map<std::string, std::int32_t>{{"a", 3}, {"b", 2}}));
    // A record repeated inside a map is replaced whole, so its own repeat does not count.
    auto m = read_json<std::map<std::string, Inner>>(
        R"({"k":{"name":"x","name":"y"},"k":{"name":"z"}})");
    EXPECT_EQ(m.at("k").name, "z");
}

TEST(JsonReader, RejectsBadDocuments) {
    struct Case {
        const char *text;
        const char *detail;
    };
    // Paths start at $ for the root and add .field, [index] or ["key"] for a map entry. The range
    // cases sit one step outside the type: 2147483648 and -2147483649 for 32 bits, 256 and -1 for
    // the unsigned byte. 1.0 and 1e2 are floats by their spelling, although their values are
    // whole.
    const Case cases[] = {
        {R"({"n":1,"n":1})", "field \"n\" given twice at $"},
        {R"({"items":[{"name":"a","name":"a"}]})", "field \"name\" given twice at $.items[0]"},
        {R"({"n":1.0})", "expected an integer, found float at $.n"},
        {R"({"n":1e2})", "expected an integer, found float at $.n"},
        {R"({"n":"1"})", "expected an integer, found string at $.n"},
        {R"({"n":null})", "expected an integer, found null at $.n"},
        {R"({"n":2147483648})", "integer out of range at $.n"},
        {R"({"n":-2147483649})", "integer out of range at $.n"},
        {R"({"small":256})", "integer out of range at $.small"},
        {R"({"small":-1})", "integer out of range at $.small"},
        {R"({"d":"0.5"})", "expected a number, found string at $.d"},
        {R"({"d":null})", "expected a number, found null at $.d"},
        {R"({"low":true})", "expected a number, found boolean at $.low"},
        {R"({"items":{}})", "expected an array, found object at $.items"},
        {R"({"items":[{}]})", "missing field \"name\" at $.items[0]"},
        {R"({"items":[{"name":null}]})", "expected a string, found null at $.items[0].name"},
        {R"({"map":{"w:a b":"x"}})", "expected an integer, found string at $.map[\"w:a b\"]"},
        {"[]", "expected an object, found array at $"},
    };
    for (const auto &c : cases) {
        // A plain try block is used in place of EXPECT_THROW because the kind and detail of the
        // error are inspected. ADD_FAILURE does not stop the test, so the remaining cases still
        // run.
        try {
            read_json<Outer>(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const CoreError &e) {
            EXPECT_EQ(e.kind(), CoreError::Kind::Json) << c.text;
            EXPECT_EQ(e.detail(), c.detail) << c.text;
        }
    }
}

TEST(JsonReader, RejectsUnreadableText) {
    // 600 nested arrays must be refused and the 500 below must read, so the depth limit lies
    // between them. Well-formed brackets make depth the only reason to fail.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    for (std::string text :
         {std::string("{"), std::string(""), std::string("{} x"), std::string("{\"a\":\"\xff\"}"),
          std::string("{'a':1}"), std::string("[1,]"), std::string("1e999"), deep}) {
        try {
            JsonDocument::parse(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const CoreError &e) {
            // rfind with position 0 can match only at the start, so this asks whether the message
            // begins with "json: ".
            EXPECT_EQ(std::string(e.what()).rfind("json: ", 0), 0u) << e.what();
        }
    }
    // Nesting just under the limit reads.
    const std::string ok = std::string(500, '[') + std::string(500, ']');
    EXPECT_NO_THROW(JsonDocument::parse(ok));
}

TEST(CoreErrorText, IsKindPrefixAndDetail) {
    // The factory name sets the prefix, and what() gives the same form as text().
    EXPECT_EQ(CoreError::json("x").text(), "json: x");
    EXPECT_EQ(CoreError::config("schema").text(), "config: schema");
    EXPECT_STREQ(CoreError::crypto("bad key").what(), "crypto: bad key");
}

} // namespace
} // namespace qw

namespace qw {
namespace {

// The parser must accept exactly the texts nlohmann accepts, and read the same values.
TEST(JsonSyntax, AgreesWithNlohmannOnValidity) {
    // No expected result is listed, because nlohmann's verdict on each text is the expectation.
    // The groups cover number limits and underflow, number grammar, punctuation, literals, escapes
    // and surrogates, malformed UTF-8, trailing text and a byte order mark. The case with an
    // embedded NUL passes its length, 5, since a plain literal would be cut at the NUL.
    const std::string cases[] = {
        "0",
        "-0",
        "-0.0",
        "1.5e3",
        "1E-2",
        "1e+2",
        "[]",
        "{}",
        " [ 1 , 2 ] ",
        "\"\"",
        "true",
        "false",
        "null",
        R"({"a":{"b":[null,true,{"c":"d"}]}})",
        R"("\u00e9\ud83d\ude00\n\t\"\\\/\b\f\r")",
        "\"Đà Nẵng ✓ 😀\"",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "1e-400",
        "-1e-400",
        "0.000000000000000000000000000000000000000000000000001e-300",
        "4.9e-324",
        "1.7976931348623157e308",
        "[1e999]",
        "1e309",
        "-1e400",
        "01",
        "-",
        "-a",
        "1.",
        ".5",
        "1e",
        "1e+",
        "+1",
        "0x10",
        "NaN",
        "Infinity",
        "[1,]",
        "[,1]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "{'a':1}",
        "[1 2]",
        "tru",
        "nul",
        "truex",
        "\"abc",
        "\"a\x01\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "\"\xc3\"",
        "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xe0\x80\xaf\"",
        "\"\xff\"",
        "[1]]",
        "{}{}",
        "",
        "   ",
        "/*c*/1",
        "[1]\x00",
        std::string("\"a\0b\"", 5),
        "\xef\xbb\xbf{}",
    };
    for (const auto &text : cases) {
        bool ours = true;
        std::string error;
        Json value;
        try {
            // Parsing and taking the value are both inside the try block, so an error from either
            // one counts as a refusal.
            value = JsonDocument::parse(text).value();
        } catch (const CoreError &e) {
            ours = false;
            error = e.detail();
        }
        // accept reports validity as a bool without throwing, so the two verdicts can be compared
        // directly.
        bool theirs = Json::accept(text);
        EXPECT_EQ(ours, theirs) << text << " -> " << error;
        // Values are compared only when both sides accept, since Json::parse throws on invalid
        // text. Comparing dumps is stricter than comparing values: nlohmann treats 1 and 1.0 as
        // equal, but they dump differently.
        if (ours && theirs) {
            EXPECT_EQ(value.dump(), Json::parse(text).dump()) << text;
        }
    }
}

TEST(JsonSyntax, ErrorsSayWhere) {
    try {
        // Lines and columns count from 1. On the second line two spaces, "a", the colon and a
        // space fill columns 1 to 7, so column 8 is where the bad literal starts, not where it
        // breaks off.
        JsonDocument::parse("{\n  \"a\": tru\n}");
        ADD_FAILURE();
    } catch (const CoreError &e) {
        EXPECT_EQ(e.text(), "json: syntax error at line 2, column 8: invalid literal");
    }
}

} // namespace
} // namespace qw
