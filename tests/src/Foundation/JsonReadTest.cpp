/*
 * Pins down how the strict JSON reader turns text into records and how the writer turns them back.
 * The field lists are templates over Io, so one list can serve both directions and states the
 * names, the optional members and the enumeration table once. decodeText parses, walks the list
 * and returns either the record or an error that names the failing member; parse, read and
 * readValue throw ReadError instead. The tests move from single numbers to records, then to limits
 * on the text itself, and end with a round trip.
 */
#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"

#include <gtest/gtest.h>

#include <any>

namespace {

using foundation::json::Json;
using foundation::json::ReadError;

enum class Kind { word, phrase };
// A new Kind needs a row here and a higher count. The spelling is matched exactly: "Word" is
// refused as an unknown value.
constexpr foundation::json::Cases<Kind, 2> kKinds{{{"word", Kind::word}, {"phrase", Kind::phrase}}};

struct Gloss {
    std::string text;
    std::optional<Kind> kind;
    // Item's own defaulted comparison needs this for its vector of glosses, and the round trip
    // compares whole items.
    bool operator==(const Gloss &) const = default;
};

template <class Io> void jsonFields(Io &io, Gloss &r) {
    io.required("text", r.text);
    io.optional("kind", r.kind, kKinds);
}

struct Item {
    std::string id;
    // Not zero, so a member the reader left alone can be told from one it reset.
    std::int64_t count = 7;
    std::optional<bool> done;
    Kind kind = Kind::word;
    std::vector<Gloss> glosses;
    QString title;
    bool operator==(const Item &) const = default;
};

// For a plain member such as count, optional() means the key may be absent and the initialiser
// then stays, but null is an error. For a std::optional member such as done, null reads as no
// value. The order of the calls is also the order of the keys in an ordered document, which the
// write test compares literally.
template <class Io> void jsonFields(Io &io, Item &r) {
    io.required("id", r.id);
    io.optional("count", r.count);
    io.optional("done", r.done);
    io.required("kind", r.kind, kKinds);
    io.optional("glosses", r.glosses);
    io.optional("title", r.title);
}

// A type with its own nlohmann reader, as older records have.
struct Legacy {
    int n = 0;
};
// A missing "n" makes at() throw nlohmann's own exception. The reader around it has to turn that
// into a read error that carries the path of the element.
void from_json(const Json &j, Legacy &v) {
    v.n = j.at("n").get<int>();
}

struct Holder {
    std::vector<Legacy> legacy;
};
template <class Io> void jsonFields(Io &io, Holder &r) {
    io.required("legacy", r.legacy);
}

TEST(JsonRead, WholeNumbersOnlyWithinTheMemberType) {
    struct Row {
        const char *name;
        const char *json;
        bool reads64;
        bool reads32;
    };
    // 9223372036854775808 is 2^63, one past the largest int64. It also appears as a real because
    // int64's maximum rounds up to 2^63 as a double, so a plain "not above the maximum" comparison
    // would let it through.
    const Row rows[] = {
        {"integer", "5", true, true},
        {"whole real", "5.0", true, true},
        {"negative whole real", "-3.0", true, true},
        {"fraction", "5.5", false, false},
        {"int64 max", "9223372036854775807", true, false},
        {"past int64", "9223372036854775808", false, false},
        {"2^63 as real", "9223372036854775808.0", false, false},
        {"int32 min", "-2147483648", true, true},
        {"past int32", "2147483648", true, false},
        {"text", "\"5\"", false, false},
        {"boolean", "true", false, false},
        {"null", "null", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The parser stores these numbers in different ways: "5" as unsigned, "-2147483648" as
        // signed, "5.0" as a double. The range check has to hold for each of them.
        const Json v = Json::parse(row.json);
        std::int64_t n64 = 0;
        int n32 = 0;
        if (row.reads64)
            EXPECT_NO_THROW(foundation::json::readValue(v, n64));
        else
            EXPECT_THROW(foundation::json::readValue(v, n64), ReadError);
        if (row.reads32)
            EXPECT_NO_THROW(foundation::json::readValue(v, n32));
        else
            EXPECT_THROW(foundation::json::readValue(v, n32), ReadError);
    }
    EXPECT_EQ(foundation::json::read<std::int64_t>(Json::parse("5.0")), 5);
    // Written as a subtraction because 2147483648 does not fit an int, so the literal -2147483648
    // would have a wider type.
    EXPECT_EQ(foundation::json::read<int>(Json::parse("-2147483648")), -2147483647 - 1);
    EXPECT_THROW(foundation::json::read<unsigned>(Json::parse("-1")), ReadError);
    // The largest uint64 must not pass through int64 or double on the way: neither can hold it
    // exactly.
    EXPECT_EQ(foundation::json::read<std::uint64_t>(Json::parse("18446744073709551615")),
              18446744073709551615ull);
}

// No JSON type stands in for another: 1 and "true" are not booleans, and "1.5" is not a number.
// The whole number 2 does read as a double, since JSON has a single number type.
TEST(JsonRead, ScalarsAreTheirOwnJsonTypes) {
    EXPECT_TRUE(foundation::json::read<bool>(Json(true)));
    EXPECT_THROW(foundation::json::read<bool>(Json(1)), ReadError);
    EXPECT_THROW(foundation::json::read<bool>(Json("true")), ReadError);
    EXPECT_THROW(foundation::json::read<std::string>(Json(1)), ReadError);
    EXPECT_THROW(foundation::json::read<double>(Json("1.5")), ReadError);
    EXPECT_DOUBLE_EQ(foundation::json::read<double>(Json(2)), 2.0);
    EXPECT_EQ(foundation::json::read<QString>(Json("Đà Nẵng")), QStringLiteral("Đà Nẵng"));
}

TEST(JsonRead, ReadsARecordWithDefaultsAndOptionalMembers) {
    // Covers four cases at once: count is absent and keeps its 7, done is null and stays empty,
    // the nested kind goes through the same table as the outer one, and the unknown key "extra" is
    // ignored.
    auto item = foundation::json::decodeText<Item>(
        R"({"id":"a","kind":"phrase","done":null,"glosses":[{"text":"x","kind":"word"}],"extra":1})");
    ASSERT_TRUE(item) << item.error().text;
    EXPECT_EQ(item->id, "a");
    EXPECT_EQ(item->count, 7);
    EXPECT_FALSE(item->done.has_value());
    EXPECT_EQ(item->kind, Kind::phrase);
    ASSERT_EQ(item->glosses.size(), 1u);
    EXPECT_EQ(item->glosses[0].kind, Kind::word);
}

TEST(JsonRead, FirstFailureNamesItsMemberPathAndFailsTheRecord) {
    struct Row {
        const char *name;
        const char *json;
        const char *text;
    };
    // Array positions in a path count from zero, so the second gloss is glosses[1]. Repeated keys
    // are refused while parsing, before the field list runs, which is why the nested one is
    // reported as "text" and not as "glosses[0].text".
    const Row rows[] = {
        {"missing required", R"({"kind":"word"})", "id: missing"},
        {"null for a defaulted member", R"({"id":"a","kind":"word","count":null})",
         "count: expected an integer, got null"},
        {"fraction", R"({"id":"a","kind":"word","count":5.5})",
         "count: expected an integer, got number"},
        {"unknown enumeration value", R"({"id":"a","kind":"sentence"})",
         "kind: unknown value \"sentence\""},
        {"nested member", R"({"id":"a","kind":"word","glosses":[{"text":"x"},{"text":1}]})",
         "glosses[1].text: expected a string, got number"},
        {"nested enumeration", R"({"id":"a","kind":"word","glosses":[{"text":"x","kind":"Word"}]})",
         "glosses[0].kind: unknown value \"Word\""},
        {"not an object", R"([1])", "expected an object, got array"},
        {"repeated key", R"({"id":"a","id":"b","kind":"word"})", "id: repeated key"},
        {"repeated nested key", R"({"id":"a","kind":"word","glosses":[{"text":"x","text":"y"}]})",
         "text: repeated key"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto item = foundation::json::decodeText<Item>(row.json);
        ASSERT_FALSE(item);
        EXPECT_EQ(item.error().kind, foundation::ErrorKind::Invalid);
        EXPECT_EQ(item.error().text, row.text);
        // any_cast throws if the detail holds another type, so this shows that the ReadError
        // itself travels with the error.
        EXPECT_NO_THROW((void)std::any_cast<ReadError>(item.error().detail));
    }
}

TEST(JsonRead, InvalidJsonIsAReadError) {
    EXPECT_THROW(foundation::json::parse("{\"id\":"), ReadError);
    EXPECT_THROW(foundation::json::parse(""), ReadError);
    // Still a JSON library exception for callers that catch those.
    EXPECT_THROW(foundation::json::parse("[1,"), nlohmann::json::exception);
    // The same key in sibling objects is fine.
    EXPECT_NO_THROW(foundation::json::parse(R"([{"a":1},{"a":2}])"));
}

TEST(JsonRead, ADocumentFollowedByANulAndMoreIsRefused) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after each NUL. nlohmann's lexer takes a NUL between tokens as
    // the end of input, so without a check of its own the reader would accept "{}\0" as "{}".
    for (const std::string &text :
         {"{}\0"s, "{\"a\":1}\0{\"a\":2}"s, "[1]\0garbage"s, "\0"s, "{\"a\":\"x\0y\"}"s}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_THROW(foundation::json::parse(text), ReadError);
        EXPECT_FALSE(foundation::json::parseOrNothing(text));
    }
}

// A depth limit counts arrays and objects alike, and stops the parse at the first level too
// deep, however much follows.
TEST(JsonRead, NestingDeeperThanTheLimitIsRefused) {
    // The levels are object, array, object, array: four, just at the limit. The next line adds one
    // more array and makes five.
    EXPECT_NO_THROW(foundation::json::parse(R"({"a":[{"b":[1]}]})", 4));
    EXPECT_THROW(foundation::json::parse(R"({"a":[{"b":[[1]]}]})", 4), ReadError);
    EXPECT_THROW(foundation::json::parse(std::string(1 << 22, '['), 32), ReadError);
    // Without a limit argument, 200 levels still have to parse.
    EXPECT_NO_THROW(foundation::json::parse(std::string(200, '[') + std::string(200, ']')));
}

TEST(JsonRead, LenientParsingGivesNothingForWhatTheStrictOneRefuses) {
    EXPECT_EQ(foundation::json::parseOrNothing(R"({"error":"x"})"),
              nlohmann::json({{"error", "x"}}));
    // A repeated key gives nothing, rather than the first or the last of its values.
    EXPECT_FALSE(foundation::json::parseOrNothing(R"({"error":"x","error":"y"})"));
    EXPECT_FALSE(foundation::json::parseOrNothing("<html>"));
    EXPECT_FALSE(foundation::json::parseOrNothing(""));
}

TEST(JsonRead, TypesWithTheirOwnReaderGetTheMemberPath) {
    auto ok = foundation::json::decodeText<Holder>(R"({"legacy":[{"n":1},{"n":2}]})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->legacy[1].n, 2);
    auto bad = foundation::json::decodeText<Holder>(R"({"legacy":[{"n":1},{}]})");
    ASSERT_FALSE(bad);
    // rfind from position 0 tests for a prefix. What follows it is the text of the type's own
    // reader, so it is not compared.
    EXPECT_EQ(bad.error().text.rfind("legacy[1]: ", 0), 0u) << bad.error().text;
}

TEST(JsonWrite, OneFieldListWritesWhatItReads) {
    Item item;
    item.id = "a";
    item.count = 3;
    item.kind = Kind::phrase;
    item.glosses = {{"x", Kind::word}, {"y", std::nullopt}};
    item.title = QStringLiteral("Phở");
    const Json j = foundation::json::write(item);
    // Empty optionals are left out rather than written as null.
    EXPECT_FALSE(j.contains("done"));
    // j is const, so operator[] adds no key and requires the one asked for to exist; a key that
    // may be absent is tested with contains().
    EXPECT_FALSE(j["glosses"][1].contains("kind"));
    EXPECT_EQ(j["kind"], "phrase");
    EXPECT_EQ(foundation::json::read<Item>(j), item);

    // In the order of the field list, for documents whose order is kept.
    const auto ordered = foundation::json::write<nlohmann::ordered_json>(item);
    EXPECT_EQ(ordered.dump(),
              R"({"id":"a","count":3,"kind":"phrase","glosses":[{"text":"x","kind":"word"},)"
              R"({"text":"y"}],"title":"Phở"})");
}

} // namespace
