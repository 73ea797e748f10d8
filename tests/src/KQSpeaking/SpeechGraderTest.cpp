/*
 * Pins down how heard words are lined up with a target sentence and how score, speed and pauses
 * follow. The score comes from the target words marked ok, while speed and pauses come from the
 * heard words and their times, matched or not. Helpers build heard words at regular times and the
 * expected marks, so a case reads as target, heard, marks, score. Several times sit right at a
 * limit, where binary rounding could tip the result.
 */
#include "KQSpeaking/SpeechGrader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kqspeaking::SpeechGrader {
namespace {

// Heard words half a second apart, each 0.3 s long.
std::vector<Heard> spoken(const std::vector<std::string> &texts) {
    std::vector<Heard> out;
    double at = 0;
    for (const auto &text : texts) {
        out.push_back({text, at, 0.3});
        at += 0.5;
    }
    return out;
}

// These builders keep the target's own spelling in the text and the heard spelling beside it, as
// the grader must: "I" is ok with "i" heard.
Word ok(std::string text, std::string heard) {
    return {std::move(text), Mark::ok, heard};
}
Word wrong(std::string text, std::string heard) {
    return {std::move(text), Mark::wrong, heard};
}
// A missing word carries no heard text at all, which differs from an empty string.
Word missing(std::string text) {
    return {std::move(text), Mark::missing, std::nullopt};
}

TEST(SpeechGrader, MarksEachTargetWordAndScores) {
    struct Case {
        const char *name;
        std::string target;
        std::vector<std::string> heard;
        std::vector<Word> words;
        int score;
    };
    // The score is the share of ok words in percent, rounded: 2 of 3 gives 67, 1 of 3 gives 33,
    // and 1 of 8 is 12.5, which becomes 13. Between two matches, heard words pair with target
    // words in order: "the" takes "a", and "big" is left over. For "cat dog" heard as "dog cat"
    // either word could match; skipping the target's "cat" first leaves it missing and "dog" ok.
    const std::vector<Case> cases = {
        {"all said, case ignored",
         "I agree with you",
         {"i", "agree", "with", "you"},
         {ok("I", "i"), ok("agree", "agree"), ok("with", "with"), ok("you", "you")},
         100},
        {"a word left out",
         "I agree with you",
         {"I", "agree", "you"},
         {ok("I", "I"), ok("agree", "agree"), missing("with"), ok("you", "you")},
         75},
        {"a word misheard",
         "I agree with you",
         {"I", "degree", "with", "you"},
         {ok("I", "I"), wrong("agree", "degree"), ok("with", "with"), ok("you", "you")},
         75},
        {"extra heard words in a gap are not reported",
         "on the table",
         {"on", "a", "big", "table"},
         {ok("on", "on"), wrong("the", "a"), ok("table", "table")},
         67},
        {"typographic apostrophe matches a straight one",
         "I don\u2019t know",
         {"I", "don't", "know"},
         {ok("I", "I"), ok("don\u2019t", "don't"), ok("know", "know")},
         100},
        {"nothing heard", "I agree", {}, {missing("I"), missing("agree")}, 0},
        {"heard words after the last target word are dropped",
         "hello",
         {"hello", "there", "friend"},
         {ok("hello", "hello")},
         100},
        {"wrong words before the first match",
         "big red apple",
         {"pig", "bed", "apple"},
         {wrong("big", "pig"), wrong("red", "bed"), ok("apple", "apple")},
         33},
        {"a tie passes over the target word first",
         "cat dog",
         {"dog", "cat"},
         {missing("cat"), ok("dog", "dog")},
         50},
        {"digits and punctuation are not target words; hyphens stay inside",
         "Well-known, 42 times!",
         {"well-known", "times"},
         {ok("Well-known", "well-known"), ok("times", "times")},
         100},
        {"accents do not matter",
         "caf\u00e9 latte",
         {"cafe", "latte"},
         {ok("caf\u00e9", "cafe"), ok("latte", "latte")},
         100},
        {"half rounds away from zero",
         "a b c d e f g h",
         {"a"},
         {ok("a", "a"), missing("b"), missing("c"), missing("d"), missing("e"), missing("f"),
          missing("g"), missing("h")},
         13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = grade(c.target, spoken(c.heard));
        EXPECT_EQ(result.words, c.words);
        EXPECT_EQ(result.score, c.score);
    }
}

TEST(SpeechGrader, EmptyTargetStillMeasuresSpeech) {
    const Result result = grade("", {{"hello", 0.0, 0.2}, {"there", 1.0, 0.3}});
    EXPECT_TRUE(result.words.empty());
    EXPECT_EQ(result.score, 0);
    EXPECT_EQ(result.wpm, 92); // 2 words over 1.3 s
    // The silence runs from the end of "hello" at 0.2 s to the start of "there" at 1.0 s: 0.8 s,
    // over the 0.6 s limit.
    EXPECT_EQ(result.pauses, 1);

    // With nothing to grade or measure, the result equals a default one, so there is no division
    // by zero words or zero time.
    EXPECT_EQ(grade("", {}), Result{});
}

TEST(SpeechGrader, SpeedAndPauses) {
    struct Case {
        const char *name;
        std::vector<Heard> heard;
        int wpm;
        int pauses;
    };
    // Speed is words times 60 over the span from the first start to the last end: 2 words in 0.5 s
    // give 240. A span must exceed 0.3 s to have a speed, and a gap must exceed 0.6 s to be a
    // pause. The last case counts 4 words over 1.0 to 3.0 s, so 120, and its gap from 1.75 to 2.5
    // s is one pause.
    const std::vector<Case> cases = {
        {"nothing heard", {}, 0, 0},
        {"span of 0.2 s is too short", {{"one", 0.0, 0.2}}, 0, 0},
        {"span of 0.5 s", {{"one", 0.0, 0.2}, {"two", 0.3, 0.2}}, 240, 0},
        // 0.2 + 0.1 is a hair above 0.3 in binary: still a span of 0.3 s, no speed.
        {"span of 0.2 + 0.1 s is too short", {{"one", 0.0, 0.1}, {"two", 0.2, 0.1}}, 0, 0},
        {"span of 0.31 s", {{"one", 0.0, 0.1}, {"two", 0.2, 0.11}}, 387, 0},
        {"gap of exactly 0.6 s is no pause", {{"one", 0.0, 0.4}, {"two", 1.0, 0.5}}, 80, 0},
        // 0.8 - 0.2 is a hair above 0.6 in binary.
        {"gap of 0.8 - 0.2 s is no pause", {{"one", 0.0, 0.2}, {"two", 0.8, 0.5}}, 92, 0},
        {"gap of 0.61 s is a pause", {{"one", 0.0, 0.4}, {"two", 1.01, 0.49}}, 80, 1},
        {"a comma is dropped before speed and pauses",
         {{"one", 0.0, 0.4}, {",", 0.5, 0.1}, {"two", 1.0, 0.5}},
         80,
         0},
        {"unmatched words count towards speed",
         {{"one", 1.0, 0.25}, {"zzz", 1.25, 0.25}, {"two", 1.5, 0.25}, {"three", 2.5, 0.5}},
         120,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = grade("one two", c.heard);
        EXPECT_EQ(result.wpm, c.wpm);
        EXPECT_EQ(result.pauses, c.pauses);
    }
}

TEST(SpeechGrader, CommaOnlyEntryIsNotMatched) {
    // If the comma stayed in, "no" would pair with it as the first unmatched entry, and "go" would
    // be left over.
    const Result result = grade("yes no", {{"yes", 0, 0.2}, {",", 0.3, 0.1}, {"go", 0.5, 0.2}});
    EXPECT_EQ(result.words, (std::vector<Word>{ok("yes", "yes"), wrong("no", "go")}));
}

TEST(SpeechGrader, MarkRawValues) {
    for (Mark mark : {Mark::ok, Mark::wrong, Mark::missing}) {
        SCOPED_TRACE(std::string(rawValue(mark)));
        EXPECT_EQ(markFromRaw(rawValue(mark)), mark);
    }
    EXPECT_EQ(rawValue(Mark::missing), "missing");
    // Raw values are case-sensitive, and an unknown one gives no mark instead of a default.
    EXPECT_EQ(markFromRaw("Ok"), std::nullopt);
}

} // namespace
} // namespace kqspeaking::SpeechGrader
