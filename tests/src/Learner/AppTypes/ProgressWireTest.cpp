/*
 * Holds the direct JSON reader and writer for progress to the behaviour of the path through a JSON
 * tree. Writing must give the same text to the byte, and reading must give the same value or
 * refuse the same input. Each text in the big table is read three ways: as a plain string, in
 * place from a padded buffer, and from a finished simdjson parse. A single item record has its own
 * pair of functions, checked the same way with statText and statFromText.
 */
#include "Learner/AppTypes/ProgressWire.h"

#include "Foundation/JsonRead.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <cmath>
#include <limits>

using apptypes::Attempt;
using apptypes::Progress;
using kqtyping::Seen;
using kqtyping::Stat;

namespace {

// Gathers values that are easy to write wrongly: quotes, a newline, a backslash and a tab inside
// strings, multi-byte keys, a fraction without a finite decimal form, and records both with and
// without their optional members.
Progress sample() {
    Progress p;
    p.history.push_back(
        {"r-1", "U01", apptypes::Skill::vocab, 31, 92, 60, apptypes::Date{1.5e8}, true});
    // JSON has no number for NaN or infinity, so the direct writer has to agree with the tree on
    // what to put in their place, here for a date and in record z for d and fluency.
    p.history.push_back({"r-\"2\"\n", "Bài đọc", apptypes::Skill::reading, 0, 0, 7,
                         apptypes::Date{std::numeric_limits<double>::quiet_NaN()}, false});
    Stat full;
    full.n = 4;
    full.m = 2;
    full.d = 0.125;
    full.low = 1.5e8;
    full.fluency = 0.5;
    full.targetHint = 2;
    full.nextAt = 1.7e12;
    full.intervalDays = 3;
    full.lastGrade = "steady";
    full.h = {Seen{1.5e8, 1, 0, false, 900, 300, 28}, Seen{1.6e8 + 0.25, 3, 2, true}};
    p.memory["t1-1"] = full;
    Stat bare;
    bare.n = 1;
    bare.d = 1.0 / 3.0;
    p.memory["w:đà_nẵng"] = bare;
    Stat notFinite = bare;
    notFinite.d = std::numeric_limits<double>::infinity();
    notFinite.fluency = std::numeric_limits<double>::quiet_NaN();
    p.memory["z"] = notFinite;
    p.nickname = "Lan \\ \t";
    p.startLevel = "A2";
    p.baselineCpm = 212.5;
    p.keyConfusions = {{"a→s", 3}, {"e→r", 12}};
    return p;
}

// The tree path the wire functions stand in for.
std::optional<Progress> treeRead(const std::string &text) {
    // A refusal becomes an empty optional, so that reading and refusing can be compared as one
    // value. The kind of exception and its message are not compared.
    try {
        return apptypes::progressFromJson(foundation::json::parse(text));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<Progress> wireRead(const std::string &text) {
    try {
        return apptypes::progressFromText(text);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

TEST(ProgressWire, WritesTheTextOfTheTree) {
    for (const Progress &p : {Progress{}, sample()}) {
        // Whole texts are compared, so member order, spacing and escaping count as well as the
        // values.
        EXPECT_EQ(apptypes::progressText(p), nlohmann::ordered_json(p).dump());
        EXPECT_EQ(apptypes::progressBytes(p).toStdString(), apptypes::progressText(p));
        const auto back = wireRead(apptypes::progressText(p));
        ASSERT_TRUE(back);
        // Measured against the tree's reading and not against p, because the sample holds numbers
        // that JSON cannot express.
        EXPECT_EQ(back, treeRead(nlohmann::ordered_json(p).dump()));
    }
}

// Every number is written as the tree writes it: whole numbers on both sides of the ten-to-the-
// fifteenth mark, negative ones, zeros of both signs, fractions, and tiny and huge values.
TEST(ProgressWire, WritesNumbersAsTheTreeDoes) {
    // The steps next to round values matter most: nextafter(1e15, 0.0) is 999999999999999.875, a
    // fraction just under the mark, and nextafter(1.0, 2.0) needs 17 significant digits,
    // 1.0000000000000002. 5e-324 is the smallest positive double.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             7.0,
                             10.0,
                             100.0,
                             1234.0,
                             1.7e12,
                             1.7e12 + 9,
                             -1.7e12,
                             999999999999999.0,
                             1e15,
                             1e15 + 1,
                             -1e15,
                             1e16,
                             9.007e15,
                             2e20,
                             0.5,
                             0.125,
                             1.0 / 3.0,
                             1.6e8 + 0.25,
                             1e-5,
                             5e-324,
                             1.5e300,
                             std::nextafter(1e15, 0.0),
                             std::nextafter(1.0, 2.0)};
    for (const double v : values) {
        SCOPED_TRACE(v);
        Stat stat;
        stat.d = v;
        // The negated value goes into a sighting, so each number is tried with both signs and in
        // two places, a member of the record and a member of its list.
        stat.h.push_back(Seen{-v, 0, 0, false});
        EXPECT_EQ(apptypes::statText(stat), nlohmann::ordered_json(stat).dump());
    }
}

// An object of `count` numbered keys, the last a repeat of the first when `repeat`.
std::string manyKeys(int count, bool repeat = false) {
    std::string out = "{";
    for (int i = 0; i < count; ++i)
        out += (i ? ",\"k" : "\"k") + std::to_string(repeat && i == count - 1 ? 0 : i) + "\": 1";
    return out + "}";
}

TEST(ProgressWire, ReadsAndRefusesWhatTheTreeReadsAndRefuses) {
    const std::string stat =
        R"({"n": 2, "m": 1, "d": 0.5, "h": [{"at": 1, "hint": 0, "errs": 0, "skipped": false}]})";
    // Builds an otherwise valid document around the given memory. The text in rest goes in after
    // keyConfusions and has to bring its own leading comma; passing a second memory there makes a
    // repeated key.
    const auto doc = [&](const std::string &memory, const std::string &rest = "") {
        return R"({"history": [], "memory": )" + memory +
               R"(, "baselineCpm": 180, "keyConfusions": {})" + rest + "}";
    };
    struct Case {
        const char *name;
        std::string text;
        // What the tree path is expected to do with the text; the direct readers are then compared
        // with the tree's actual result.
        bool reads;
    };
    // Unknown keys are let through at any level shown, but a repeated key is refused wherever it
    // stands, even deep inside an unknown member. Null passes for low, lastGrade and nickname, and
    // not for n or h. 2.0 counts as a whole number and 2.5 does not, while 18446744073709551615 is
    // too large for a signed 64-bit count. Texts with a NUL give their length explicitly, since a
    // plain literal would end at the NUL.
    const Case cases[] = {
        {"a plain record", doc(R"({"a": )" + stat + "}"), true},
        {"a NUL after the document", doc(R"({"a": )" + stat + "}") + std::string(1, '\0'), false},
        {"a NUL and more after the document",
         doc(R"({"a": )" + stat + "}") + std::string("\0 {}", 4), false},
        {"whole numbers written as reals", doc(R"({"a": {"n": 2.0, "m": 1, "d": 1, "h": []}})"),
         true},
        {"a real where a whole number belongs",
         doc(R"({"a": {"n": 2.5, "m": 1, "d": 1, "h": []}})"), false},
        {"a record without its sightings", doc(R"({"a": {"n": 2, "m": 1, "d": 1}})"), false},
        {"sightings null", doc(R"({"a": {"n": 2, "m": 1, "d": 1, "h": null}})"), false},
        {"sightings an object", doc(R"({"a": {"n": 2, "m": 1, "d": 1, "h": {}}})"), false},
        {"a sighting that is not an object", doc(R"({"a": {"n": 2, "m": 1, "d": 1, "h": [3]}})"),
         false},
        {"a sighting with a nested value",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "h": [{"at": [1], "hint": 0, "errs": 0, "skipped": false}]}})"),
         false},
        {"a sighting's unknown nested key",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "h": [{"at": 1, "hint": 0, "errs": 0, "skipped": false, "x": {"y": [1]}}]}})"),
         true},
        {"skipped as a number",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "h": [{"at": 1, "hint": 0, "errs": 0, "skipped": 0}]}})"),
         false},
        {"optional members null",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "low": null, "lastGrade": null, "h": []}})"), true},
        {"a required member null", doc(R"({"a": {"n": null, "m": 1, "d": 1, "h": []}})"), false},
        {"a grade that is not text",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "lastGrade": 3, "h": []}})"), false},
        {"unknown keys, nested",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "manual": {"k": [1, {"z": 2}]}, "h": []}})"), true},
        {"a repeated member", doc(R"({"a": {"n": "x", "n": 3, "m": 1, "d": 1, "h": []}})"), false},
        {"a repeated record",
         doc(R"({"a": )" + stat + R"(, "a": {"n": 9, "m": 1, "d": 1, "h": []}})"), false},
        {"a repeated list of sightings",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "h": [], "h": []}})"), false},
        {"a repeated member of a sighting",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "h": [{"at": 1, "at": 2, "hint": 0, "errs": 0, "skipped": false}]}})"),
         false},
        {"a repeated key inside an unknown member of a record",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "manual": {"k": 1, "k": 2}, "h": []}})"), false},
        {"the same key in two records",
         doc(R"({"a": {"n": 2, "m": 1, "d": 1, "h": []}, "b": {"n": 2, "m": 1, "d": 1, "h": []}})"),
         true},
        {"a repeated history",
         R"({"history": [], "history": [], "memory": {}, "baselineCpm": 180, "keyConfusions": {}})",
         false},
        {"a repeated memory", doc("{}", R"(, "memory": {})"), false},
        {"a repeated baseline", doc("{}", R"(, "baselineCpm": 1)"), false},
        {"a repeated nickname", doc("{}", R"(, "nickname": "a", "nickname": null)"), false},
        {"a repeated confusion", doc("{}", R"(, "keyConfusions": {"a": 1, "a": 2})"), false},
        {"a repeated member of a round",
         R"({"history": [{"id": "a", "id": "b", "unit": "u", "skill": "vocab", "wpm": 1, "acc": 1, "seconds": 1, "at": 1, "done": true}], "memory": {}, "baselineCpm": 180, "keyConfusions": {}})",
         false},
        {"a repeated key deep inside a round's extras",
         R"({"history": [{"id": "a", "unit": "u", "skill": "vocab", "wpm": 1, "acc": 1, "seconds": 1, "at": 1, "done": true, "x": [{"y": 1, "y": 2}]}], "memory": {}, "baselineCpm": 180, "keyConfusions": {}})",
         false},
        {"a repeated unknown top-level key", doc("{}", R"(, "extra": 1, "extra": 2)"), false},
        {"a repeated key inside an unknown top-level member",
         doc("{}", R"(, "extra": {"k": [1], "k": {}})"), false},
        {"a whole number out of range",
         doc(R"({"a": {"n": 18446744073709551615, "m": 1, "d": 1, "h": []}})"), false},
        {"a record that is a number", doc(R"({"a": 3})"), false},
        {"a record that is a list", doc(R"({"a": []})"), false},
        {"memory a list", doc("[]"), false},
        {"memory missing", R"({"history": [], "baselineCpm": 180, "keyConfusions": {}})", false},
        {"history missing", R"({"memory": {}, "baselineCpm": 180, "keyConfusions": {}})", false},
        {"history an object",
         R"({"history": {}, "memory": {}, "baselineCpm": 180, "keyConfusions": {}})", false},
        {"a round that is not an object",
         R"({"history": [1], "memory": {}, "baselineCpm": 180, "keyConfusions": {}})", false},
        {"a round with an unknown skill",
         R"({"history": [{"id": "a", "unit": "u", "skill": "x", "wpm": 1, "acc": 1, "seconds": 1, "at": 1, "done": true}], "memory": {}, "baselineCpm": 180, "keyConfusions": {}})",
         false},
        {"a round with nested extras",
         R"({"history": [{"id": "a", "unit": "u", "skill": "vocab", "wpm": 1, "acc": 1, "seconds": 1, "at": 1, "done": true, "x": [{"y": []}]}], "memory": {}, "baselineCpm": 180, "keyConfusions": {}})",
         true},
        {"nickname null", doc("{}", R"(, "nickname": null)"), true},
        {"nickname a number", doc("{}", R"(, "nickname": 5)"), false},
        {"baseline missing", R"({"history": [], "memory": {}, "keyConfusions": {}})", false},
        {"baseline text", doc("{}", R"(, "baselineCpm": "x")"), false},
        {"a confusion count that is real", doc("{}", R"(, "keyConfusions": {"a": 1.5})"), false},
        {"unknown top-level keys", doc("{}", R"(, "extra": {"memory": 1}, "more": [1, 2])"), true},
        // Texts the fast path leaves to the strict reader.
        {"a number past 64 bits where a real belongs",
         doc(R"({"a": {"n": 2, "m": 1, "d": 18446744073709551616, "h": []}})"), true},
        {"a byte-order mark before the text", "\xEF\xBB\xBF" + doc("{}"), true},
        {"unknown values nested very deep",
         doc("{}", ", \"extra\": " + std::string(1100, '[') + std::string(1100, ']')), true},
        {"an unknown member with many keys", doc("{}", ", \"extra\": " + manyKeys(100)), true},
        {"an unknown member with many keys, one repeated",
         doc("{}", ", \"extra\": " + manyKeys(100, true)), false},
        {"not an object", "[]", false},
        {"not JSON", "{\"history\": [", false},
        {"trailing text", doc("{}") + " x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto tree = treeRead(c.text);
        // Stops the test when the table and the tree disagree, because the comparisons below would
        // then have no sound yardstick.
        ASSERT_EQ(tree.has_value(), c.reads) << "the tree path itself";
        // Two empty optionals are equal, so a text that both sides refuse passes here too.
        EXPECT_EQ(wireRead(c.text), tree);
        // Read where it lies, with bytes after it that would change it were they read as text.
        for (const char junk : {'}', '"', ' ', 'x'}) {
            std::string padded = c.text + std::string(apptypes::kTextPadding, junk);
            // Shrinking a string keeps its capacity, so the padding the reader needs is still in
            // the buffer behind the text. The first junk byte is overwritten by the terminating
            // NUL.
            padded.resize(c.text.size());
            std::optional<Progress> read;
            try {
                read = apptypes::progressFromPaddedText(padded);
            } catch (const std::exception &) {
            }
            // A throw leaves read empty, which matches the tree when it refused the text as well.
            EXPECT_EQ(read, tree) << "followed by " << junk;
        }
        // From simdjson's reading of the same text, where it reads it.
        simdjson::dom::parser parser;
        // The result of the parse lives in this document, apart from the parser, and is handed on
        // together with the text it came from.
        simdjson::dom::document parsed;
        // Texts simdjson rejects are skipped, such as the 1100 nested brackets, which pass its
        // default depth limit of 1024. Success does not settle the outcome: simdjson accepts
        // repeated keys in an object, so progressFromParsedText still has to refuse those itself.
        if (!parser.parse_into_document(parsed, c.text).error()) {
            std::optional<Progress> read;
            try {
                read = apptypes::progressFromParsedText(parsed, c.text);
            } catch (const std::exception &) {
            }
            EXPECT_EQ(read, tree) << "from its reading";
        }
    }
}

// An item row of the store is written as the tree writes it.
TEST(ProgressWire, WritesAnItemRecordAsTheTreeDoes) {
    const Progress p = sample();
    // Record z is left out because it holds an infinite d and a NaN fluency; the check after the
    // loop expects finiteNumbers to report exactly that.
    for (const char *ref : {"t1-1", "w:đà_nẵng"}) {
        SCOPED_TRACE(ref);
        const Stat &stat = p.memory.at(ref);
        EXPECT_TRUE(apptypes::finiteNumbers(stat));
        EXPECT_EQ(apptypes::statText(stat), nlohmann::ordered_json(stat).dump());
    }
    EXPECT_FALSE(apptypes::finiteNumbers(p.memory.at("z")));
}

// One item row of the store, read without a tree, reads and refuses as the tree does.
TEST(ProgressWire, AnItemRecordReadsAsTheTreeReadsIt) {
    // The small sighting fields are 32-bit: -2147483648 and 2147483647 are read, and one step past
    // either end is refused. A d of 18446744073709551616 is fine because it is read as a real. The
    // bytes C3 28 are not valid UTF-8, since 28 cannot continue the sequence C3 opens, and they
    // spoil the record even in an unknown member.
    const std::pair<const char *, bool> records[] = {
        {R"({"n": 2, "m": 1, "d": 0.5, "h": [{"at": 1, "hint": 0, "errs": 0, "skipped": false, "ms": 900}]})",
         true},
        {R"({"n": 2.0, "m": 1, "d": 1, "nextAt": 5, "lastGrade": "good", "h": []})", true},
        {R"({"n": "x", "n": 3, "m": 1, "d": 1, "manual": {"k": [1]}, "h": []})", false},
        {R"({"n": 2, "m": 1, "d": 1, "manual": {"k": [1], "k": 2}, "h": []})", false},
        {R"({"n": 2, "m": 1, "d": 1, "h": [{"at": 1, "hint": 0, "hint": 1, "errs": 0, "skipped": false}]})",
         false},
        {R"({"n": 2.5, "m": 1, "d": 1, "h": []})", false},
        {R"({"n": 2, "m": 1, "d": 1, "h": [{"at": 1, "hint": -2147483648, "errs": 2147483647, "skipped": false, "wpm": -2147483648}]})",
         true},
        {R"({"n": 2, "m": 1, "d": 1, "h": [{"at": 1, "hint": 0, "errs": 0, "skipped": false, "ms": 2147483648}]})",
         false},
        {R"({"n": 2, "m": 1, "d": 1, "h": [{"at": 1, "hint": -2147483649, "errs": 0, "skipped": false}]})",
         false},
        {R"({"n": 2, "m": 1, "d": 1})", false},
        {R"({"n": 2, "m": 1, "d": 1, "h": [3]})", false},
        {R"({"n": null, "m": 1, "d": 1, "h": []})", false},
        {"3", false},
        {"[]", false},
        {R"({"n": 2, "m": 1, "d": 1, "h": []} x)", false},
        {R"({"n": 2, "m": 1, "d": 18446744073709551616, "h": []})", true},
        {"\xEF\xBB\xBF{\"n\": 2, \"m\": 1, \"d\": 1, \"h\": []}", true},
        {"{\"n\": 2, \"m\": 1, \"d\": 1, \"h\": [], \"note\": \"\xC3\x28\"}", false},
        {R"({"n": 2,)", false},
        {"", false},
    };
    for (const auto &[text, reads] : records) {
        SCOPED_TRACE(text);
        // Stays empty when parsing or the conversion to Stat throws, so both kinds of failure
        // count as a refusal.
        std::optional<Stat> tree;
        try {
            tree = foundation::json::parse(text).get<Stat>();
        } catch (const std::exception &) {
        }
        // As in the table for whole documents, the expected outcome is confirmed on the tree
        // before the direct reader is judged by it.
        ASSERT_EQ(tree.has_value(), reads) << "the tree path itself";
        std::optional<Stat> wire;
        try {
            wire = apptypes::statFromText(text);
        } catch (const std::exception &) {
        }
        EXPECT_EQ(wire, tree);
    }
    // A NUL after the record, alone or with more after it, as the strict reader refuses it.
    for (const std::string &tail : {std::string(1, '\0'), std::string("\0\0 x", 4)}) {
        const std::string text = std::string(R"({"n": 2, "m": 1, "d": 1, "h": []})") + tail;
        // The tail is reported by its size, as its NUL bytes would not show in the output.
        EXPECT_ANY_THROW(apptypes::statFromText(text)) << tail.size();
    }
}

} // namespace
