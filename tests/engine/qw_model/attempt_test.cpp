/*
 * Checks attempt records and the merging of their logs: the key that identifies a record, its JSON
 * form, and the sorted union of two logs without repeats. make builds records by hand, and
 * sample_logs combines some that collide on a key. The merge is tested on records and then on JSON
 * text, which must agree with merging the records and writing them out. The last test holds two
 * ways of reading a log to the same result and error text.
 */
#include "qw/attempt_merge.h"

#include "model_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace qw {
namespace {

// Gives fixed values to the fields the tests do not vary and leaves grade, quiz result, self
// rating and manual stage unset. The values match bare_text, so a change here must be made there
// too.
AttemptRecord make(std::string device, std::string item, StepKind step, double at) {
    AttemptRecord a;
    a.item_ref = std::move(item);
    a.step = step;
    a.at_ms = at;
    a.hint = HintLevel(2);
    a.errs = 1;
    a.char_count = 5;
    a.typing_ms = 1500;
    a.first_key_ms = 400;
    a.max_gap_ms = 300;
    a.config_version = "2024.1";
    a.device = std::move(device);
    return a;
}

using test::json_error;

// Compared byte for byte with the writer's output, so field order and the .0 of whole doubles
// matter, as does the absence of unset optionals.
const char *const bare_text =
    R"({"itemRef":"w42","step":"type_en","atMs":1700000000000.0,"hint":2,"errs":1,)"
    R"("skipped":false,"charCount":5,"typingMs":1500.0,"firstKeyMs":400.0,"maxGapMs":300.0,)"
    R"("configVersion":"2024.1","device":"mac-1"})";

TEST(AttemptRecordKey, Form) {
    struct Case {
        std::string device, item;
        StepKind step;
        double at;
        const char *key;
    };
    // The key joins device, item and step with '|' and ends in the 16 hex digits of the time's
    // IEEE 754 bits: 1.0 gives 3ff0000000000000. 0.0 and -0.0 compare equal as doubles but differ
    // in the sign bit, so they make different keys.
    const Case cases[] = {
        {"mac-1", "w42", StepKind::TypeEn, 1700000000000.0, "mac-1|w42|type_en|4278bcfe56800000"},
        {"mac-1", "w42", StepKind::TypeEn, 0.0, "mac-1|w42|type_en|0000000000000000"},
        {"mac-1", "w42", StepKind::TypeEn, -0.0, "mac-1|w42|type_en|8000000000000000"},
        {"", "w:a_b", StepKind::SelfRate, 1.0, "|w:a_b|self_rate|3ff0000000000000"},
        {"d", "x", StepKind::TypeBilingual, -1.5, "d|x|type_bilingual|bff8000000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(make(c.device, c.item, c.step, c.at).key(), c.key);
}

TEST(AttemptRecordJson, BareRecordComesBackByteIdentical) {
    auto a = read_json<AttemptRecord>(bare_text);
    EXPECT_EQ(a, make("mac-1", "w42", StepKind::TypeEn, 1700000000000.0));
    EXPECT_EQ(to_json_text(a), bare_text);

    // Nulls and missing optionals read as absent; a missing device reads as "".
    auto b = read_json<AttemptRecord>(
        R"({"itemRef":"w1","step":"quiz","atMs":5,"hint":0,"errs":0,"skipped":true,)"
        R"("charCount":0,"typingMs":0,"firstKeyMs":0,"maxGapMs":0,"configVersion":"v",)"
        R"("grade":null,"quizCorrect":true,"selfRate":null,"manualStage":3,"extra":1})");
    EXPECT_FALSE(b.grade);
    EXPECT_EQ(b.quiz_correct, true);
    EXPECT_EQ(b.manual_stage, MasteryStage(3));
    EXPECT_EQ(b.device, "");
    // Writing normalizes the input: atMs 5 becomes 5.0, the unknown extra and the null grade and
    // selfRate disappear, and the missing device is written as an empty string at the end.
    EXPECT_EQ(to_json_text(b),
              R"({"itemRef":"w1","step":"quiz","atMs":5.0,"hint":0,"errs":0,"skipped":true,)"
              R"("charCount":0,"typingMs":0.0,"firstKeyMs":0.0,"maxGapMs":0.0,)"
              R"("configVersion":"v","quizCorrect":true,"manualStage":3,"device":""})");
}

TEST(AttemptRecordJson, RejectsBadRecords) {
    // head leaves the object open before hint and tail ends without the closing brace, so a case
    // can set hint itself and append fields after configVersion.
    const std::string head = R"({"itemRef":"w42","step":"type_en","atMs":1,)";
    const std::string tail = R"("errs":0,"skipped":false,"charCount":1,"typingMs":1,)"
                             R"("firstKeyMs":1,"maxGapMs":1,"configVersion":"v")";
    struct Case {
        std::string text;
        std::string detail;
    };
    // The last case spells its fields out because tail would supply configVersion. Range errors
    // name the value, and the other messages end in a path, where $ is the whole document.
    const Case cases[] = {
        {head + R"("hint":4,)" + tail + "}", "mức gợi ý ngoài 0..3: 4"},
        {head + R"("hint":1,)" + tail + R"(,"manualStage":6})", "mức thuộc ngoài 0..5: 6"},
        {head + R"("hint":1,)" + tail + R"(,"device":null})",
         "expected a string, found null at $.device"},
        {head + R"("hint":1,"hint":1,)" + tail + "}", "field \"hint\" given twice at $"},
        {R"({"itemRef":"w42","step":"typeEn","atMs":1,"hint":1,)" + tail + "}",
         "unknown step kind \"typeEn\" at $.step"},
        {head + R"("hint":1,"errs":0,"skipped":false,"charCount":1,"typingMs":1,)"
                R"("firstKeyMs":1,"maxGapMs":1})",
         "missing field \"configVersion\" at $"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(json_error([&] { read_json<AttemptRecord>(c.text); }), c.detail);
}

// The three logs share turns, repeat turns and disagree on some of them.
std::vector<AttemptLog> sample_logs() {
    // slip and plain have the same key and differ in grade alone; early and early_right likewise
    // differ in quiz_correct. The two zeros have different keys.
    auto slip = make("mac-1", "w42", StepKind::TypeEn, 1700000000000.0);
    slip.grade = "slip";
    auto plain = make("mac-1", "w42", StepKind::TypeEn, 1700000000000.0);
    auto other_device = make("pc-2", "w42", StepKind::TypeEn, 1700000000000.0);
    auto early = make("mac-1", "w7", StepKind::Quiz, 1600000000000.0);
    early.quiz_correct = false;
    auto early_right = early;
    early_right.quiz_correct = true;
    auto neg_zero = make("mac-1", "w1", StepKind::Listen, -0.0);
    auto pos_zero = make("mac-1", "w1", StepKind::Listen, 0.0);
    auto late = make("", "w9", StepKind::SelfRate, 1800000000000.0);
    late.self_rate = 4;
    // The first log holds plain twice and starts with it, though early is older, so a merge has to
    // sort and to drop repeats within one log as well as across two.
    return {
        {plain, early, neg_zero, plain},
        {slip, other_device, early_right, pos_zero, late},
        {late, early, slip},
    };
}

TEST(MergeAttempts, CommutativeIdempotentAndAssociative) {
    auto logs = sample_logs();
    for (const auto &a : logs) {
        for (const auto &b : logs) {
            EXPECT_EQ(merge_attempts(a, b), merge_attempts(b, a));
            auto ab = merge_attempts(a, b);
            EXPECT_EQ(merge_attempts(ab, ab), ab);
            EXPECT_EQ(merge_attempts(ab, {}), ab);
            for (const auto &c : logs)
                EXPECT_EQ(merge_attempts(ab, c), merge_attempts(a, merge_attempts(b, c)));
        }
    }
}

TEST(MergeAttempts, SlipGradeWinsInBothOrders) {
    auto logs = sample_logs();
    for (const auto &merged :
         {merge_attempts(logs[0], logs[1]), merge_attempts(logs[1], logs[0])}) {
        // The nine input records come down to six keys: plain twice and slip share one, early and
        // early_right another. By key text alone 0000000000000000 would precede 8000000000000000,
        // so it is the time order that puts -0 first.
        std::vector<std::string> keys;
        for (const auto &r : merged)
            keys.push_back(r.key());
        // Sorted by time in total order (-0 before +0), then by key text (device first).
        EXPECT_EQ(keys, (std::vector<std::string>{
                            "mac-1|w1|listen|8000000000000000",
                            "mac-1|w1|listen|0000000000000000",
                            "mac-1|w7|quiz|42774876e8000000",
                            "mac-1|w42|type_en|4278bcfe56800000",
                            "pc-2|w42|type_en|4278bcfe56800000",
                            "|w9|self_rate|427a3185c5000000",
                        }));
        EXPECT_EQ(merged[3].grade, "slip");
        EXPECT_EQ(merged[2].quiz_correct, true); // "true" sorts after "false"
    }
}

TEST(MergeAttempts, NaNTimesFollowTheTotalOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Sets bit 63, the sign, since a negative NaN sorts before -infinity and a positive one after
    // +infinity.
    const double neg_nan = std::bit_cast<double>(std::bit_cast<std::uint64_t>(nan) | (1ull << 63));
    AttemptLog log;
    for (double t : {nan, 5.0, -inf, 0.0, neg_nan, -0.0, inf, -5.0})
        log.push_back(make("d", "i", StepKind::TypeVi, t));
    auto merged = merge_attempts(log, {});
    // Bits are compared because NaN is unequal to itself and -0.0 equals 0.0; comparing doubles
    // would fail on the first and miss a swap of the second.
    std::vector<std::uint64_t> bits;
    for (const auto &r : merged)
        bits.push_back(std::bit_cast<std::uint64_t>(r.at_ms));
    std::vector<std::uint64_t> expected;
    for (double t : {neg_nan, -inf, -5.0, -0.0, 0.0, 5.0, inf, nan})
        expected.push_back(std::bit_cast<std::uint64_t>(t));
    EXPECT_EQ(bits, expected);
}

TEST(MergeAttemptsJson, TextForms) {
    EXPECT_EQ(merge_attempts_json("[]", "[]"), "[]");
    const std::string one = std::string("[") + bare_text + "]";
    const std::string twice = std::string("[") + bare_text + "," + bare_text + "]";
    EXPECT_EQ(merge_attempts_json(twice, "[]"), one);
    EXPECT_EQ(merge_attempts_json("[]", twice), one);

    auto logs = sample_logs();
    const auto a = write_attempt_log(logs[0]);
    const auto b = write_attempt_log(logs[1]);
    EXPECT_EQ(merge_attempts_json(a, b), merge_attempts_json(b, a));
    // logs[0] holds -0.0 and logs[1] holds 0.0, so the sign has to survive writing and reading: if
    // it were lost, the text merge would see one key where the record merge sees two.
    EXPECT_EQ(merge_attempts_json(a, b), write_attempt_log(merge_attempts(logs[0], logs[1])));
    const auto ab = merge_attempts_json(a, b);
    EXPECT_EQ(merge_attempts_json(ab, ab), ab);
}

TEST(MergeAttemptsJson, AnUnreadableLogFailsTheWholeMerge) {
    const std::string no_version =
        R"([{"itemRef":"w","step":"quiz","atMs":1,"hint":0,"errs":0,"skipped":false,)"
        R"("charCount":0,"typingMs":0,"firstKeyMs":0,"maxGapMs":0}])";
    EXPECT_EQ(json_error([&] { merge_attempts_json("[]", no_version); }),
              "missing field \"configVersion\" at $[0]");
    EXPECT_EQ(json_error([&] { merge_attempts_json("{}", "[]"); }),
              "expected an array, found object at $");
    try {
        merge_attempts_json("[", "[]");
        ADD_FAILURE();
    } catch (const CoreError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("json: ", 0), 0u);
    }
}

} // namespace
} // namespace qw

namespace qw {
namespace {

// Attempt logs are read straight from the parser's events; the result and the error text
// must be what the record reader gives for the same text.
TEST(AttemptLogReading, StreamingAgreesWithRecordReader) {
    const std::string ok = R"("itemRef":"w","step":"quiz","atMs":1,"hint":0,"errs":0,)"
                           R"("skipped":false,"charCount":0,"typingMs":0,"firstKeyMs":0,)"
                           R"("maxGapMs":0,"configVersion":"v")";
    // Agreement is tested, not acceptance, so valid and invalid texts mix. The itemRef nested
    // inside x must not be taken for the record's own. Some numbers sit just past integer limits:
    // 256 past 8 unsigned bits, 2147483648 past 32 signed bits, 9223372036854775808 past 64 signed
    // bits.
    const std::string cases[] = {
        "[]",
        "[{" + ok + "}]",
        "[{" + ok +
            R"(,"device":"d","grade":"slip","quizCorrect":false,"selfRate":5,)"
            R"("manualStage":0,"x":{"itemRef":[1,{"a":[]}]},"y":[{}]}, {)" +
            ok + "}]",
        "[{" + ok +
            R"(,"grade":null,"quizCorrect":null,"selfRate":null,"manualStage":null})"
            "]",
        "[{" + ok + R"(,"atMs":2})" + "]",
        "[{" + ok + R"(,"x":1,"x":2})" + "]",
        "[{" + ok + R"(,"device":null})" + "]",
        "[{" + ok + R"(,"selfRate":256})" + "]",
        "[{" + ok + R"(,"selfRate":1.0})" + "]",
        "[{" + ok + R"(,"manualStage":-1})" + "]",
        "[{" + ok + R"(,"manualStage":9223372036854775808})" + "]",
        "[{" + ok + R"(,"quizCorrect":"yes"})" + "]",
        "[{" + ok + R"(,"grade":{}})" + "]",
        "[{" + ok + R"(,"device":[]})" + "]",
        "[{" + ok + "}, 3]",
        "[{" + ok + "}, []]",
        "{}",
        "\"log\"",
        R"([{"itemRef":null}])",
        R"([{"itemRef":"w","step":"quiz","atMs":"1"}])",
        R"([{"itemRef":"w","step":"Quiz"}])",
        R"([{"itemRef":"w","step":"quiz","atMs":1,"hint":4}])",
        R"([{"itemRef":"w","step":"quiz","atMs":1,"hint":1.0}])",
        R"([{"itemRef":"w","step":"quiz","atMs":1,"hint":1,"errs":2147483648}])",
        R"([{"itemRef":"w","step":"quiz","atMs":1,"hint":1,"errs":0,"skipped":0}])",
        R"([{"step":"quiz"}])",
        "[{" + ok + ",}]",
    };
    for (const auto &text : cases) {
        // A string left empty means that reader threw nothing, so one reader failing where the
        // other succeeds shows as a mismatch. When both throw, a and b stay empty and compare
        // equal, leaving the error texts to decide.
        std::string streaming, record;
        AttemptLog a, b;
        try {
            a = read_attempt_log(text);
        } catch (const CoreError &e) {
            streaming = e.text();
        }
        try {
            b = read_json<AttemptLog>(text);
        } catch (const CoreError &e) {
            record = e.text();
        }
        EXPECT_EQ(streaming, record) << text;
        EXPECT_EQ(a, b) << text;
    }
}

} // namespace
} // namespace qw
